/*
 * Scales the tap's mix bus on input port 0 by a smoothed gain into output port 0, with an optional
 * DC blocker after the gain. The constructor registers the smoother and installs the direct
 * process command, and process then runs once per sample, reading the committed "on" and DC filter
 * switches each time.
 */
#include "SynthEnvelopeFollowerOutputDevice.h"

#include "catalogue/routing/DataModelEnvelopeFollowerOutputDevice.h"
#include "runtime/EngineContext.h"
#include "units/DirectProcessCommand.h"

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
    installDirectProcessCommand (*this);
}

void SynthEnvelopeFollowerOutputDevice::resetState()
{
    dcBlocker.reset();
}

void SynthEnvelopeFollowerOutputDevice::process()
{
    // When off, the smoother's target becomes zero instead of "outgain", so the gain reaches
    // silence through the smoother rather than jumping there.
    const float gain = gainSmoother.stepTowards (on ? outputGain.value : 0.0f);
    float left = gain * inputLeft[0];
    float right = gain * inputRight[0];

    // While the filter is off, the blocker is reset on every sample, so switching it on starts
    // from empty state rather than from old history.
    if (dcFilter)
        dcBlocker.process (left, right, context->dcBlockerCoefficient);
    else
        dcBlocker.reset();

    outputLeft[0] = left;
    outputRight[0] = right;
    inputLeft[0] = 0.0f;
    inputRight[0] = 0.0f;
}
} // namespace tarvex
