#pragma once

#include "catalogue/DataModelModSourceBase.h"
#include "catalogue/SourceDisplayHistory.h"
#include "datamodel/DataModelBool.h"
#include "datamodel/DataModelFloat.h"
#include "datamodel/DataModelGenericModTarget.h"
#include "datamodel/DataModelInt.h"

#include <memory>

namespace tarvex
{
// "Change": how fast another source moves. Its "input" target is fed by modulation assignments;
// the output is the smoothed rate of change of that input, unipolar (rising only) or bipolar,
// bent by a response curve.
class DataModelChangeAnalyzerModSource final : public DataModelModSourceBase
{
public:
    DataModelChangeAnalyzerModSource (int typeId, const juce::ValueTree& source);

    bool isBipolar() const override { return bipolar->committedValue; }

    std::unique_ptr<SynthUnitBase> createSynthUnit() override;

    DataModelGenericModTarget& getInput() const noexcept { return *input; }       // "input", 0..1
    DataModelFloat& getSmoothing() const noexcept { return *smoothing; }          // "smooth", 0..1
    DataModelBool& getBipolar() const noexcept { return *bipolar; }               // "cbipol"
    DataModelInt& getResponseShapeType() const noexcept { return *responseType; } // "resctpe"
    DataModelFloat& getResponseShape() const noexcept { return *responseShape; }  // "rescshp"

    // The output (+ 0.5 when bipolar) at the display rate.
    SourceDisplayHistory history;

protected:
    void createParameters() override;

private:
    std::unique_ptr<DataModelGenericModTarget> input;
    std::unique_ptr<DataModelFloat> smoothing;
    std::unique_ptr<DataModelBool> bipolar;
    std::unique_ptr<DataModelInt> responseType;
    std::unique_ptr<DataModelFloat> responseShape;
};
} // namespace tarvex
