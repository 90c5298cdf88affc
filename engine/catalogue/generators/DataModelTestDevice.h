#pragma once

#include "catalogue/DataModelDeviceBase.h"
#include "datamodel/DataModelFrequencyModTarget.h"
#include "datamodel/DataModelLinearGainModTarget.h"

namespace tarvex
{
// "Sine": a sine oscillator at "freq" and level "gain", both smoothed. Its "on" acts live: the
// level fades to silence and back while the oscillator runs on. Its runtime unit reads everything
// per sample, so it has no block update.
class DataModelTestDevice final : public DataModelDeviceBase
{
public:
    DataModelTestDevice (int typeId, const juce::ValueTree& source);

    bool hasUpdateCommand() const override { return false; }

    std::unique_ptr<SynthUnitBase> createSynthUnit() override;

    DataModelLinearGainModTarget& getGain() const noexcept { return *gain; }
    DataModelFrequencyModTarget& getFrequency() const noexcept { return *frequency; }

protected:
    void createParameters() override;

private:
    std::unique_ptr<DataModelLinearGainModTarget> gain;      // "gain", -6 dB
    std::unique_ptr<DataModelFrequencyModTarget> frequency; // "freq", 16..16000 Hz
};
} // namespace tarvex
