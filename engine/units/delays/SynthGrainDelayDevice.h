#pragma once

#include "datamodel/CommittedValue.h"
#include "runtime/SynthDeviceBase.h"
#include "units/dsp/StateVariableFilter.h"
#include "units/modtargets/SynthLinearModTarget.h"
#include "units/modtargets/SynthTimeRangeModTarget.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace tarvex
{
class DataModelGrainDelayDevice;

// "Grain Dly": the input is written into a 6 s ring and replayed by Hann-windowed grains, a new
// one every half grain (the right channel's a quarter grain later), each reading at an offset
// that slides by 1 - k samples per sample so that it plays transposed by k while its middle sits
// at the set delay. The grain sum is fed back through a 20 Hz high-pass and a 0.45 x rate low-pass.
class SynthGrainDelayDevice final : public SynthDeviceBase
{
public:
    static constexpr int grainsPerChannel = 8;
    static constexpr float maxDelaySeconds = 5.0f; // a synced time is held here, inside the ring

    struct Grain
    {
        int ringLength = 0;
        int readIndex = 0;
        float position = 0.0f; // samples into the grain; negative while it waits
        float length = 0.0f;
        float readOffset = 0.0f;
        float increment = 0.0f;

        bool isFree() const noexcept { return ! (position < length); }
    };

    explicit SynthGrainDelayDevice (DataModelGrainDelayDevice& device);

    void prepare (double engineRate) override;
    void resetState() override;
    void process() override;

    int getRingLength() const noexcept { return ringLength; }
    int getCountdown() const noexcept { return countdown; }
    const Grain& getGrain (int channel, int slot) const noexcept { return grains[(size_t) channel][(size_t) slot]; }

    SynthDurationModTarget delayTarget;
    SynthGenericModTarget pitchTarget;
    SynthGenericModTarget rateTarget;
    SynthGenericModTarget feedbackTarget;
    SynthGenericModTarget dryWetTarget;

private:
    void startGrains() noexcept;
    float playGrains (std::array<Grain, grainsPerChannel>& channelGrains, const float* channelRing) noexcept;

    juce::AudioBuffer<float> ring;
    float* ringLeft = nullptr;
    float* ringRight = nullptr;
    int writeIndex = 0;

    StateVariableFilter highPass, lowPass; // slots 0, 1 left, 2, 3 right

    int countdown = 0;
    int ringLength = 0;

    ParameterSmoother feedbackSmoother;
    ParameterSmoother wetSmoother;

    std::array<std::array<Grain, grainsPerChannel>, 2> grains {};

    const CommittedValue<bool>& on;
};
} // namespace tarvex
