/*
 * Per sample, holds the stereo input at the smoothed hold rate, quantises the held pair to the
 * smoothed bit depth, DC-blocks it and crossfades it with the dry input. The constructor hands all
 * three smoothers to the base class. The hold-rate and bit smoothers follow their targets, while
 * the wet smoother has no target and is driven each sample by stepTowards with "on" x "drywet".
 * Each process call reads its one input sample and then zeroes that input slot.
 */
#include "SynthDecimatorDevice.h"

#include "catalogue/distortion/DataModelDecimatorDevice.h"
#include "runtime/EngineContext.h"

#include <cmath>

namespace tarvex
{
SynthDecimatorDevice::SynthDecimatorDevice (DataModelDecimatorDevice& device)
    : SynthDeviceBase (device, device.portMeters),
      bits (*this, device.getBits()),
      holdRate (*this, device.getHoldRate()),
      dryWet (*this, device.getDryWet()),
      holdRateSmoother (0, &holdRate.value, holdRate.value),
      bitsSmoother (0, &bits.value, bits.value),
      wetSmoother (0, nullptr, dryWet.value),
      on (device.getOn().committedValue),
      crushMode (device.getCrushMode().committedValue)
{
    addSmoother (holdRateSmoother);
    addSmoother (bitsSmoother);
    addSmoother (wetSmoother);
}

float SynthDecimatorDevice::quantise (float h, float numBits, bool symmetric) noexcept
{
    if (symmetric)
    {
        const float steps = std::exp2 (numBits - 1.0f);
        // Example with 3 bits: steps = 4, so h = 0.3 gives nearbyint(1.2) = 1, which returns 0.25.
        return std::nearbyint (h * steps) / steps;
    }

    const float levels = std::exp2 (numBits);
    // Example with 2 bits: levels = 4, so h = 0.3 maps to 2.6, truncates to 2, and its centre 2.5
    // / 4 * 2 - 1 gives 0.25; the result is never exactly 0.
    return (std::trunc ((h + 1.0f) * 0.5f * levels) + 0.5f) / levels * 2.0f - 1.0f;
}

void SynthDecimatorDevice::resetState()
{
    countdown = 0.0f;
    dcBlocker.reset();
}

void SynthDecimatorDevice::process()
{
    const float w = wetSmoother.stepTowards (on ? dryWet.value : 0.0f);
    const float b = bitsSmoother.step();
    const float f = holdRateSmoother.step();

    const float inLeft = inputLeft[0];
    const float inRight = inputRight[0];

    // Written as a negated comparison so that a NaN countdown also takes a new sample and the hold
    // cannot stick.
    if (! (countdown > 0.0f))
    {
        heldLeft = inLeft;
        heldRight = inRight;
        // Adding the period instead of assigning it keeps the fractional remainder. At 48 kHz and
        // f = 14400 the period is 3.33 samples, so holds last 3, 3 and then 4 samples.
        countdown += context->engineRateFloat / f;
    }

    countdown -= 1.0f;

    const bool symmetric = crushMode != DataModelDecimatorDevice::asymmetric;
    float left = quantise (heldLeft, b, symmetric);
    float right = quantise (heldRight, b, symmetric);
    dcBlocker.process (left, right, context->dcBlockerCoefficient);

    outputLeft[0] = inLeft + w * (left - inLeft);
    outputRight[0] = inRight + w * (right - inRight);
    inputLeft[0] = 0.0f;
    inputRight[0] = 0.0f;
}
} // namespace tarvex
