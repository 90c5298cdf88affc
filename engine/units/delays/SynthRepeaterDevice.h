#pragma once

#include "datamodel/CommittedValue.h"
#include "runtime/SynthDeviceBase.h"
#include "units/modtargets/SynthFrequencyModTarget.h"
#include "units/modtargets/SynthLinearModTarget.h"
#include "units/modtargets/SynthSwitchModTarget.h"
#include "units/modtargets/SynthTimeRangeModTarget.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

namespace tarvex
{
class DataModelRepeaterDevice;

// "Repeater": while its switch is on it records the input from the moment of switching on and
// loops the start of the recording, H samples long (a duration, or the period of a frequency), read
// at "speed" samples per sample; every restart crossfades over min(5 ms, H) from where the old
// loop was, and the repeat fades in and out over 10 ms. The repeat is DC-blocked, the dry path not.
class SynthRepeaterDevice final : public SynthDeviceBase
{
public:
    static constexpr float maxLoopSeconds = 5.0f;

    explicit SynthRepeaterDevice (DataModelRepeaterDevice& device);

    void prepare (double engineRate) override;
    void resetState() override;
    void process() override;

    int getCaptureLength() const noexcept { return capture.getNumSamples(); }
    int getFadeLength() const noexcept { return fadeLength; }
    int getMinimumLength() const noexcept { return minimumLength; }
    int getCrossfadeLength() const noexcept { return crossfadeLength; }
    float getLoopLength() const noexcept { return loopLengthSmoother.value; }
    bool isLooping() const noexcept { return looping; }

    SynthSwitchModTarget switchTarget;
    SynthDurationModTarget durationTarget;
    SynthFrequencyModTarget frequencyTarget;
    SynthGenericModTarget speedTarget;
    SynthGenericModTarget dryWetTarget;

private:
    float targetLoopLength() const noexcept;
    void readCapture (float position, float& left, float& right) const noexcept;
    void stop() noexcept;

    juce::AudioBuffer<float> capture;
    int fadeLength = 0;    // Z: 10 ms
    int minimumLength = 0; // Lmin: 1 ms

    int captureCount = 0;
    float loopPosition = 0.0f;
    float readPosition = 0.0f;
    int crossfadeCounter = 0;
    float crossfadeReadPosition = 0.0f;
    int crossfadeLength = 220;
    int fadeCounter = 0;
    bool looping = false;
    bool previousSwitch = false;
    float dcLeft = 0.0f, dcRight = 0.0f;

    ParameterSmoother wetSmoother;
    ParameterSmoother loopLengthSmoother;
    ParameterSmoother speedSmoother;

    const CommittedValue<bool>& on;
    const CommittedValue<std::int32_t>& mode;
};
} // namespace tarvex
