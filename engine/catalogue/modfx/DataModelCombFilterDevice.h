#pragma once

#include "catalogue/DataModelDeviceBase.h"
#include "datamodel/DataModelFrequencyModTarget.h"
#include "datamodel/DataModelGenericModTarget.h"

namespace tarvex
{
// "Flanger": a comb tuned to one period of "freq", with damped, saturated bipolar feedback ("fb",
// "damp") and dry/wet. Its "on" acts live; its runtime unit reads everything per sample, so it
// has no block update.
class DataModelCombFilterDevice final : public DataModelDeviceBase
{
public:
    DataModelCombFilterDevice (int typeId, const juce::ValueTree& source);

    bool hasUpdateCommand() const override { return false; }

    std::unique_ptr<SynthUnitBase> createSynthUnit() override;

    DataModelFrequencyModTarget& getFrequency() const noexcept { return *frequency; }
    DataModelGenericModTarget& getFeedback() const noexcept { return *feedback; }
    DataModelGenericModTarget& getDamping() const noexcept { return *damping; }
    DataModelGenericModTarget& getDryWet() const noexcept { return *dryWet; }

protected:
    void createParameters() override;

private:
    std::unique_ptr<DataModelFrequencyModTarget> frequency; // "freq", 16..16000 Hz
    std::unique_ptr<DataModelGenericModTarget> feedback;    // "fb", -1..1
    std::unique_ptr<DataModelGenericModTarget> damping;     // "damp", 0..1
    std::unique_ptr<DataModelGenericModTarget> dryWet;      // "drywet"
};
} // namespace tarvex
