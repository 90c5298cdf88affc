#pragma once

#include "datamodel/CommittedValue.h"
#include "runtime/SynthDeviceBase.h"
#include "units/modfx/ModulatedDelayRing.h"
#include "units/modtargets/SynthFrequencyModTarget.h"
#include "units/modtargets/SynthLinearModTarget.h"

namespace tarvex
{
class DataModelCombFilterDevice;

// "Flanger": per sample the ring is read one period of "freq" back (before this sample is written),
// the read is low-passed by a one-pole between 32 kHz ("damp" 0) and 100 Hz ("damp" 1), and the
// ring takes 2 T((g x damped + input) / 2) with T a rational tanh. The feedback gain g keeps the
// sign of fb x |fb| and scales its size to the delay, so that resonances fall by |fb x fb| every
// 6 ms whatever the tuning. The output mixes the input with the damped read.
class SynthCombFilterDevice final : public SynthDeviceBase
{
public:
    explicit SynthCombFilterDevice (DataModelCombFilterDevice& device);

    void prepare (double engineRate) override;
    void resetState() override;
    void process() override;

    // Ring frames for a rate: room for the longest period (16 Hz) and more.
    static int ringLengthFor (double engineRate) noexcept { return (int) (engineRate * 0.0625 + 1024.0); }

    SynthFrequencyModTarget frequency;
    SynthGenericModTarget feedback;
    SynthGenericModTarget damping;
    SynthGenericModTarget dryWet;

private:
    void updateDampingCoefficient (float damp) noexcept;
    void updateFeedbackGain (float taperedFeedback, float delay) noexcept;

    ModulatedDelayRing ring;

    ParameterSmoother delaySmoother;    // samples, speed 2
    ParameterSmoother wetSmoother;      // "on" x "drywet"
    ParameterSmoother feedbackSmoother; // fb x |fb|
    ParameterSmoother dampingSmoother;  // "damp"

    float dampedLeft = 0.0f, dampedRight = 0.0f;

    // Derived per sample, recomputed only when their inputs move.
    float lastDamp = -1.0f, dampingPole = 0.0f;
    float lastFeedback = 0.0f, lastDelay = -1.0f, feedbackGain = 0.0f;

    const CommittedValue<bool>& on;
};
} // namespace tarvex
