/*
 * Runs the flanger one stereo sample at a time. The period of "freq" is smoothed in samples and
 * capped to the ring, and the ring is read before this sample's write. The read is damped by a
 * one-pole, and the soft-clipped sum of the input and the scaled damped read is written back. The
 * pole and the feedback gain are recomputed only when their inputs change, with the last values
 * cached in the last* fields.
 */
#include "SynthCombFilterDevice.h"

#include "catalogue/modfx/DataModelCombFilterDevice.h"
#include "runtime/EngineContext.h"
#include "units/dsp/PadeApproximants.h"

#include <cmath>

namespace tarvex
{
SynthCombFilterDevice::SynthCombFilterDevice (DataModelCombFilterDevice& device)
    : SynthDeviceBase (device, device.portMeters),
      frequency (*this, device.getFrequency()),
      feedback (*this, device.getFeedback()),
      damping (*this, device.getDamping()),
      dryWet (*this, device.getDryWet()),
      delaySmoother (2, nullptr, 0.0f),
      wetSmoother (0, nullptr, dryWet.value),
      feedbackSmoother (0, nullptr, feedback.value),
      dampingSmoother (0, &damping.value, damping.value),
      on (device.getOn().committedValue)
{
    addSmoother (delaySmoother);
    addSmoother (wetSmoother);
    addSmoother (feedbackSmoother);
    addSmoother (dampingSmoother);
}

void SynthCombFilterDevice::prepare (double engineRate)
{
    SynthDeviceBase::prepare (engineRate);
    ring.setLength (ringLengthFor (engineRate));
    resetState();
}

void SynthCombFilterDevice::resetState()
{
    ring.clear();
    dampedLeft = dampedRight = 0.0f;
    lastDamp = lastDelay = -1.0f; // the rate may have changed: derive both again
}

void SynthCombFilterDevice::updateDampingCoefficient (float damp) noexcept
{
    if (damp == lastDamp)
        return;

    lastDamp = damp;
    // damp 0 gives 32 kHz, damp 1 gives 100 Hz and damp 0.5 gives 16050 Hz. The pole is exp(-2 pi
    // corner / rate), about 0.987 for 100 Hz at 48 kHz.
    const double cornerHz = 100.0 + 31900.0 * (1.0 - (double) damp);
    dampingPole = (float) std::exp (cornerHz * -juce::MathConstants<double>::twoPi * context->inverseEngineRate);
}

void SynthCombFilterDevice::updateFeedbackGain (float taperedFeedback, float delay) noexcept
{
    if (taperedFeedback == lastFeedback && delay == lastDelay)
        return;

    lastFeedback = taperedFeedback;
    lastDelay = delay;

    // |q| per 6 ms: raised to the number of round trips in 6 ms (one trip takes delay / rate).
    const float magnitude = std::pow (std::abs (taperedFeedback), 166.66667f * delay / context->engineRateFloat);
    // q = 0.25 at 100 Hz and 48 kHz (delay 480) gives exponent 1.667 and size 0.25^1.667 ≈ 0.099;
    // the sign is put back after the power.
    feedbackGain = taperedFeedback > 0.0f ? magnitude : -magnitude;
}

void SynthCombFilterDevice::process()
{
    const float rate = context->engineRateFloat;
    // 100 Hz at 48 kHz gives 480 samples; the ring of 4024 frames caps the delay at 4021, about
    // 11.9 Hz.
    const float delay = ring.limitDelay (delaySmoother.stepTowards (rate / frequency.value));
    const DelayEffectMix mix (wetSmoother.stepTowards (on ? dryWet.value : 0.0f));
    const float fb = feedback.value;
    const float q = feedbackSmoother.stepTowards (fb * std::abs (fb));

    updateDampingCoefficient (dampingSmoother.step());
    updateFeedbackGain (q, delay);

    float readLeft, readRight;
    ring.read (delay, readLeft, readRight);

    const float c = dampingPole;
    dampedLeft = (1.0f - c) * readLeft + c * dampedLeft;
    dampedRight = (1.0f - c) * readRight + c * dampedRight;

    const float inLeft = inputLeft[0];
    const float inRight = inputRight[0];
    // Halving before the tanh and doubling after keeps a slope of 1 for small signals while
    // squashing large ones.
    ring.write (2.0f * pade::tanh (0.5f * (feedbackGain * dampedLeft + inLeft)),
                2.0f * pade::tanh (0.5f * (feedbackGain * dampedRight + inRight)));
    ring.advance();

    outputLeft[0] = mix (inLeft, dampedLeft);
    outputRight[0] = mix (inRight, dampedRight);
    inputLeft[0] = 0.0f;
    inputRight[0] = 0.0f;
}
} // namespace tarvex
