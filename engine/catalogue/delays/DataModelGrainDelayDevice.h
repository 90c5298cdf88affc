#pragma once

#include "catalogue/DataModelDeviceBase.h"
#include "datamodel/DataModelGenericModTarget.h"
#include "datamodel/DataModelTimeRangeModTarget.h"

namespace tarvex
{
// "Grain Dly": the input replayed through overlapping, transposed Hann grains at a set delay, with
// band-limited feedback. Its "on" acts live; its unit reads everything per sample, so it has no
// block update.
class DataModelGrainDelayDevice final : public DataModelDeviceBase
{
public:
    DataModelGrainDelayDevice (int typeId, const juce::ValueTree& source);

    bool hasUpdateCommand() const override { return false; }
    std::unique_ptr<SynthUnitBase> createSynthUnit() override;

    DataModelDurationModTarget& getDelayTime() const noexcept { return *delayTime; }
    DataModelGenericModTarget& getRate() const noexcept { return *rate; }
    DataModelGenericModTarget& getPitch() const noexcept { return *pitch; }
    DataModelGenericModTarget& getFeedback() const noexcept { return *feedback; }
    DataModelGenericModTarget& getDryWet() const noexcept { return *dryWet; }

protected:
    void createParameters() override;

private:
    std::unique_ptr<DataModelDurationModTarget> delayTime; // "dlytime"
    std::unique_ptr<DataModelGenericModTarget> rate;       // "rate", grains per second
    std::unique_ptr<DataModelGenericModTarget> pitch;      // "pitch", semitones
    std::unique_ptr<DataModelGenericModTarget> feedback;   // "feedback"
    std::unique_ptr<DataModelGenericModTarget> dryWet;     // "drywet"
};
} // namespace tarvex
