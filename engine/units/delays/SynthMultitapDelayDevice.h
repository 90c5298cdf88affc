#pragma once

#include "datamodel/CommittedValue.h"
#include "runtime/SynthDeviceBase.h"
#include "units/modtargets/SynthLinearModTarget.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>

namespace tarvex
{
class DataModelMultitapDelayDevice;

// "Multitap Dly": one stereo ring of up to 5 s read by up to eight taps. Each tap glides to its
// delay and gains (a speed-2 smoother's coefficient); the tap sum is damped by a one-pole
// low-pass, and the tap feedback is DC-blocked, soft-limited to about +-4 and damped before it
// re-enters the ring.
class SynthMultitapDelayDevice final : public SynthDeviceBase
{
public:
    static constexpr int maxTaps = 8;
    static constexpr float maxDelaySeconds = 5.0f;

    explicit SynthMultitapDelayDevice (DataModelMultitapDelayDevice& device);

    void prepare (double engineRate) override;
    void resetState() override;
    void update() override;
    void process() override;
    void updateTempo() override;

    // The damping pole for a smoothed 1 - "damp" of e: 0 (no damping) above 0.99, else a one-pole
    // low-pass at 22050 e^2 Hz.
    static float dampingPole (float e, float engineRate) noexcept;

    // 4 tanh(x / 4) by the rational tanh.
    static float limitFeedback (float x) noexcept;

    int getRingLength() const noexcept { return ringLength; }
    int getTapCount() const noexcept { return tapCount; }

    SynthGenericModTarget dampingTarget;
    SynthGenericModTarget dryWetTarget;

private:
    struct Tap
    {
        float targetDelay = 0.0f, targetLeftGain = 0.0f, targetRightGain = 0.0f, feedback = 0.0f, targetGain = 0.0f;
        float delay = 0.25f, leftGain = 0.0f, rightGain = 0.0f, gain = 0.0f;
    };

    int ringIndex (int delaySamples) const noexcept;

    DataModelMultitapDelayDevice& document;

    juce::AudioBuffer<float> ring;
    float* ringLeft = nullptr;
    float* ringRight = nullptr;
    int ringLength = 0;
    int writeIndex = 0;

    ParameterSmoother wetSmoother;
    ParameterSmoother dampingSmoother;
    ParameterSmoother tapSmoother; // only its coefficient is used, for every tap value

    double bpm = 120.0;

    float dcLeft = 0.0f, dcRight = 0.0f;
    float wetLeft = 0.0f, wetRight = 0.0f;
    float feedbackLeft = 0.0f, feedbackRight = 0.0f;

    int tapCount = 0;
    std::array<Tap, maxTaps> taps {};

    const CommittedValue<bool>& on;
    const CommittedValue<std::int32_t>& feedbackMode;
};
} // namespace tarvex
