/*
 * Runs the chorus one stereo sample at a time. The smoothed delay time in seconds becomes a ring
 * read in samples, and the read is fed back into the ring through the rational tanh. The input and
 * the read are then mixed by the delay-effect law. prepare sizes the ring, which allocates, and
 * clears it.
 */
#include "SynthChorusDevice.h"

#include "catalogue/modfx/DataModelChorusDevice.h"
#include "runtime/EngineContext.h"
#include "units/dsp/PadeApproximants.h"

namespace tarvex
{
SynthChorusDevice::SynthChorusDevice (DataModelChorusDevice& device)
    : SynthDeviceBase (device, device.portMeters),
      modulation (*this, device.getModulation()),
      feedback (*this, device.getFeedback()),
      dryWet (*this, device.getDryWet()),
      delaySmoother (2, nullptr, 0.0f),
      mirroredSmoother (2, nullptr, 0.0f),
      feedbackSmoother (2, nullptr, 0.0f),
      wetSmoother (0, nullptr, 0.0f),
      on (device.getOn().committedValue),
      preDelay (device.getPreDelay().committedValue),
      range (device.getRange().committedValue),
      spread (device.getSpread().committedValue)
{
    addSmoother (delaySmoother);
    addSmoother (mirroredSmoother);
    addSmoother (feedbackSmoother);
    addSmoother (wetSmoother);
}

void SynthChorusDevice::prepare (double engineRate)
{
    SynthDeviceBase::prepare (engineRate);
    ring.setLength (ringLengthFor (engineRate));
    resetState();
}

void SynthChorusDevice::resetState()
{
    ring.clear();
}

void SynthChorusDevice::process()
{
    const float rate = context->engineRateFloat;
    const float m = modulation.value;
    const float base = preDelay;
    const float depth = range;
    const float delay = delaySmoother.stepTowards (base + depth * m);

    const float inLeft = inputLeft[0];
    const float inRight = inputRight[0];
    // The write comes before the read, and the ring is not advanced until after the feedback add,
    // so the add at 343 lands on this sample's input.
    ring.write (inLeft, inRight);

    float wetLeft, wetRight;
    if (spread != DataModelChorusDevice::off)
    {
        // This smoother is only stepped while spread is on, so it holds its last value and glides
        // on from there when spread returns. With m = 0.25, prdly 0.01 and range 0.02, the left
        // side reads 0.015 s back and the right 0.025 s.
        const float mirrored = mirroredSmoother.stepTowards (base + depth * (1.0f - m));
        wetLeft = ring.readLeft (rate * delay);
        wetRight = ring.readRight (rate * mirrored);
    }
    else
    {
        ring.read (rate * delay, wetLeft, wetRight);
    }

    const float f = feedbackSmoother.stepTowards (0.8f * feedback.value);
    ring.add (pade::tanh (f * wetLeft), pade::tanh (f * wetRight));
    ring.advance();

    // W = 0.75 gives dry gain 0.5 and wet gain 1; with "on" off the smoother glides to 0, which is
    // all dry.
    const DelayEffectMix mix (wetSmoother.stepTowards (on ? dryWet.value : 0.0f));
    outputLeft[0] = mix (inLeft, wetLeft);
    outputRight[0] = mix (inRight, wetRight);
    inputLeft[0] = 0.0f;
    inputRight[0] = 0.0f;
}
} // namespace tarvex
