#pragma once

#include "catalogue/DataModelModSourceBase.h"
#include "datamodel/DataModelBool.h"
#include "datamodel/DataModelGenericModTarget.h"
#include "datamodel/DataModelTimeSource.h"

#include <memory>

namespace tarvex
{
// "Delay": another source's value (fed into "input" by modulation assignments) delayed by up to
// 5 s, or a tempo-synced note length.
class DataModelDelayModSource final : public DataModelModSourceBase
{
public:
    DataModelDelayModSource (int typeId, const juce::ValueTree& source);

    bool receivesTempo() const override { return true; }
    bool isBipolar() const override { return bipolar->committedValue; }

    std::unique_ptr<SynthUnitBase> createSynthUnit() override;

    DataModelGenericModTarget& getInput() const noexcept { return *input; } // "input", 0..1
    DataModelTimeSource& getDelayTime() const noexcept { return *delayTime; } // "dlytme", s
    DataModelBool& getBipolar() const noexcept { return *bipolar; }          // "cbipol"

protected:
    void createParameters() override;

private:
    std::unique_ptr<DataModelGenericModTarget> input;
    std::unique_ptr<DataModelTimeSource> delayTime;
    std::unique_ptr<DataModelBool> bipolar;
};
} // namespace tarvex
