/*
 * Builds the shared compressor and gate base and refreshes its per-block controls. The constructor
 * is a template over the two document types, so it is instantiated here for each of them.
 */
#include "SynthDynamicsDevice.h"

#include "catalogue/dynamics/DataModelCompressorDevice.h"
#include "catalogue/dynamics/DataModelGateDevice.h"
#include "runtime/EngineContext.h"
#include "runtime/VoiceContext.h"
#include "units/dsp/TimeConstant.h"
#include "units/dynamics/SideChainInput.h"

namespace tarvex
{
template <typename Document>
SynthDynamicsDevice::SynthDynamicsDevice (Document& device)
    : SynthDeviceBase (device, device.portMeters),
      dryWet (*this, device.getDryWet()),
      threshold (*this, device.getThreshold()),
      detectorLeft (&inputLeft[(size_t) detectorPort (device)]),
      detectorRight (&inputRight[(size_t) detectorPort (device)]),
      wetSmoother (0, nullptr),
      thresholdSmoother (1, &threshold.value, threshold.value),
      ratioSmoother (1, &ratioValue, 1.0f),
      meterWriter (device.meters),
      on (device.getOn().committedValue),
      attack (device.getAttack().committedValue),
      release (device.getRelease().committedValue),
      ratio (device.getRatio().committedValue)
{
    addSmoother (wetSmoother);
    addSmoother (thresholdSmoother);
    addSmoother (ratioSmoother);
}

template SynthDynamicsDevice::SynthDynamicsDevice (DataModelCompressorDevice&);
template SynthDynamicsDevice::SynthDynamicsDevice (DataModelGateDevice&);

void SynthDynamicsDevice::resetState()
{
    detector.reset();
}

void SynthDynamicsDevice::updateControls()
{
    const double rate = context->engineRate;
    attackCoefficient = timeConstantCoefficient (attack.get(), rate);
    releaseCoefficient = timeConstantCoefficient (release.get(), rate);
    ratioValue = ratio;

    // With no voice context the instance counts as displayed.
    meterWriter.update (voiceContext == nullptr || voiceContext->isDisplayedVoice);
}
} // namespace tarvex
