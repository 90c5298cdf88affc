/*
 * Output stage of the envelope follower: scales the stereo input by a smoothed gain, optionally
 * removes DC, and writes the result out.
 */
#include "SynthEnvelopeFollowerOutputDevice.h"

#include "catalogue/DataModelEnvelopeFollowerOutputDevice.h"
#include "runtime/EngineContext.h"

namespace tarvex
{
SynthEnvelopeFollowerOutputDevice::SynthEnvelopeFollowerOutputDevice (DataModelEnvelopeFollowerOutputDevice& device)
    : SynthDeviceBase (device, device.portMeters),
      outputGain (*this, device.getOutputGain()),
      gainSmoother (0, nullptr, outputGain.value),
      on (device.getOn().committedValue),
      dcFilter (device.getDcFilter().committedValue)
{
    addSmoother (gainSmoother);
}

void SynthEnvelopeFollowerOutputDevice::resetState()
{
    dcLeft = dcRight = 0.0f;
}

void SynthEnvelopeFollowerOutputDevice::process()
{
    // With on off the gain glides to zero instead of jumping there.
    const float gain = gainSmoother.stepTowards (on ? outputGain.value : 0.0f);
    float left = gain * inputLeft[0];
    float right = gain * inputRight[0];

    if (dcFilter)
    {
        // The states follow the output through a 10 Hz one-pole low-pass; what is left is the rest.
        const float c = context->dcBlockerCoefficient;
        // Subtracting the low-passed state leaves a one-pole high-pass, so a steady offset in the
        // output decays away.
        dcLeft = (dcLeft - left) * c + left;
        dcRight = (dcRight - right) * c + right;
        left -= dcLeft;
        right -= dcRight;
    }
    else
    {
        // Kept at zero while the filter is off, so turning it on starts from no offset.
        dcLeft = dcRight = 0.0f;
    }

    outputLeft[0] = left;
    outputRight[0] = right;
    inputLeft[0] = 0.0f;
    inputRight[0] = 0.0f;
}
} // namespace tarvex
