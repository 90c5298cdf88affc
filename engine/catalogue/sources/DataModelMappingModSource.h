#pragma once

#include "catalogue/DataModelModSourceBase.h"
#include "datamodel/DataModelBool.h"
#include "datamodel/DataModelGenericModTarget.h"
#include "datamodel/DataModelInt.h"
#include "datamodel/DataModelUserCurve.h"

#include <memory>

namespace tarvex
{
// "Mapping": another source's value (fed into "input" by modulation assignments) mapped through a
// drawn curve or one of the six curve shapes. Stateless: it has nothing to reset.
class DataModelMappingModSource final : public DataModelModSourceBase
{
public:
    // "ctpe" 0 plays the drawn curve; 1..6 the curve shapes 0..5.
    static constexpr int customCurve = 0;

    DataModelMappingModSource (int typeId, const juce::ValueTree& source);

    bool hasResettableState() const override { return false; }
    bool isBipolar() const override { return bipolar->committedValue; }

    std::unique_ptr<SynthUnitBase> createSynthUnit() override;

    DataModelGenericModTarget& getInput() const noexcept { return *input; }       // "input", 0..1
    DataModelGenericModTarget& getShapeAmount() const noexcept { return *shape; } // "cshp", 0..1
    DataModelGenericModTarget& getDepth() const noexcept { return *depth; }       // "gain", 0..1
    DataModelBool& getBipolar() const noexcept { return *bipolar; }               // "cbipol"
    DataModelUserCurve& getCurve() const noexcept { return *curve; }              // "usrcurve"
    DataModelBool& getReverse() const noexcept { return *reverse; }               // "crev"
    DataModelInt& getCurveType() const noexcept { return *curveType; }            // "ctpe"

    // "Custom", then the names of the curve shapes.
    static juce::String curveTypeToText (int type);

protected:
    void createParameters() override;

private:
    std::unique_ptr<DataModelGenericModTarget> input, shape, depth;
    std::unique_ptr<DataModelBool> bipolar;
    std::unique_ptr<DataModelUserCurve> curve;
    std::unique_ptr<DataModelBool> reverse;
    std::unique_ptr<DataModelInt> curveType;
};
} // namespace tarvex
