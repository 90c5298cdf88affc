/*
 * Maps each channel through the committed user curve laid over -1..1, then subtracts a one-pole
 * low-passed copy of the shaped signal to remove its DC. The result is crossfaded with the dry
 * input by the smoothed "on" x "drywet". update refreshes the curve view from the document. A
 * reset re-seeds the DC estimate on the next process call.
 */
#include "SynthWaveshaperDevice.h"

#include "catalogue/distortion/DataModelWaveshaperDevice.h"
#include "runtime/EngineContext.h"

namespace tarvex
{
SynthWaveshaperDevice::SynthWaveshaperDevice (DataModelWaveshaperDevice& device)
    : SynthDeviceBase (device, device.portMeters),
      dryWet (*this, device.getDryWet()),
      document (device),
      curve (device.getCurve().getCommittedView (false)),
      wetSmoother (0, nullptr, dryWet.value),
      on (device.getOn().committedValue)
{
    addSmoother (wetSmoother);
}

float SynthWaveshaperDevice::shape (const UserCurveView& view, float x) noexcept
{
    // Example: x = 0 reads the curve at 0.5, and a curve value of 0.6 there gives 2 * 0.6 - 1 =
    // 0.2.
    return 2.0f * evaluateUserCurve (view, (x + 1.0f) * 0.5f) - 1.0f;
}

void SynthWaveshaperDevice::resetState()
{
    started = false;
}

void SynthWaveshaperDevice::update()
{
    curve = document.getCurve().getCommittedView (false);
}

void SynthWaveshaperDevice::process()
{
    if (! started)
    {
        // Seeding with shape(0) makes silent input produce shape(0) - dc = 0 from the very first
        // sample.
        dcLeft = dcRight = shape (curve, 0.0f);
        started = true;
    }

    const float inLeft = inputLeft[0];
    const float inRight = inputRight[0];
    const float shapedLeft = shape (curve, inLeft);
    const float shapedRight = shape (curve, inRight);

    const float k = context->dcBlockerCoefficient;
    // A one-pole low-pass in which k close to 1 makes the DC estimate follow the shaped signal
    // slowly.
    dcLeft = shapedLeft + (dcLeft - shapedLeft) * k;
    dcRight = shapedRight + (dcRight - shapedRight) * k;

    const float w = wetSmoother.stepTowards (on ? dryWet.value : 0.0f);
    outputLeft[0] = inLeft + (shapedLeft - dcLeft - inLeft) * w;
    outputRight[0] = inRight + (shapedRight - dcRight - inRight) * w;
    inputLeft[0] = 0.0f;
    inputRight[0] = 0.0f;
}
} // namespace tarvex
