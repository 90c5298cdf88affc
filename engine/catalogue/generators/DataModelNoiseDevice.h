#pragma once

#include "catalogue/DataModelDeviceBase.h"
#include "datamodel/DataModelFrequencyModTarget.h"
#include "datamodel/DataModelLinearGainModTarget.h"

namespace tarvex
{
// "Noise": stereo white or pink noise, or a mono 8-bit noise clocked at "rate" from a 23-bit
// shift register ("noisetpe"), at a smoothed level "gain" and DC-blocked. Its "on" acts live.
class DataModelNoiseDevice final : public DataModelDeviceBase
{
public:
    enum NoiseType : int
    {
        white = 0,
        pink = 1,
        retro = 2
    };

    DataModelNoiseDevice (int typeId, const juce::ValueTree& source);

    std::unique_ptr<SynthUnitBase> createSynthUnit() override;

    // "White", "Pink", "Retro".
    static juce::String noiseTypeToText (int type);

    DataModelInt& getNoiseType() const noexcept { return *noiseType; }
    DataModelLinearGainModTarget& getGain() const noexcept { return *gain; }
    DataModelFrequencyModTarget& getRate() const noexcept { return *rate; }

protected:
    void createParameters() override;

private:
    std::unique_ptr<DataModelInt> noiseType;           // "noisetpe"
    std::unique_ptr<DataModelLinearGainModTarget> gain; // "gain", -6 dB
    std::unique_ptr<DataModelFrequencyModTarget> rate;  // "rate", the shift register's clock
};
} // namespace tarvex
