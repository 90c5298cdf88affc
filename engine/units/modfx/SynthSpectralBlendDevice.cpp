/*
 * Runs the vocoder. prepare sizes both VocoderChannels and the alignment delays, and update
 * watches the mode. process feeds input slot 0 as carrier and slot 1 as modulator through each
 * side's channel, delays the modulator as the dry path alongside the wet, and mixes the two. Every
 * input slot is zeroed after reading.
 */
#include "SynthSpectralBlendDevice.h"

#include "catalogue/modfx/DataModelSpectralBlendDevice.h"

#include <cmath>

namespace tarvex
{
SynthSpectralBlendDevice::SynthSpectralBlendDevice (DataModelSpectralBlendDevice& device)
    : SynthDeviceBase (device, device.portMeters),
      resolution (*this, device.getResolution()),
      attack (*this, device.getAttack()),
      release (*this, device.getRelease()),
      shift (*this, device.getShift()),
      boost (*this, device.getBoost()),
      dryWet (*this, device.getDryWet()),
      wetMix (0, nullptr, 0.0f),
      boostSmoother (0, &boost.gain, 0.0f),
      on (device.getOn().committedValue),
      mode (device.getMode().committedValue)
{
    addSmoother (wetMix);
    addSmoother (boostSmoother);
}

int SynthSpectralBlendDevice::latencyFor (double engineRate) noexcept
{
    return TransformLatency::realised (DataModelSpectralBlendDevice::latencyMs, engineRate, fftSizeFor (engineRate));
}

void SynthSpectralBlendDevice::prepare (double engineRate)
{
    channels.setup (engineRate, fftSizeFor (engineRate), latencyFor (engineRate));
    // Seeded here so the first update after prepare sees no mode change.
    lastMode = mode;
}

void SynthSpectralBlendDevice::resetState()
{
    channels.reset();
}

void SynthSpectralBlendDevice::update()
{
    // Leaving "Adaptive" drops its envelope, so a return to it starts from silence.
    const int current = mode;
    if (current != lastMode && current == DataModelSpectralBlendDevice::direct)
    {
        channels.left.clearEnvelope();
        channels.right.clearEnvelope();
    }

    // Recorded on each call, so the envelopes are cleared once per change into direct rather than
    // on every call.
    lastMode = current;
}

void SynthSpectralBlendDevice::process()
{
    const float mix = wetMix.stepTowards (on ? dryWet.value : 0.0f);
    const float gain = boostSmoother.step();

    // Any mode other than adaptive runs the direct magnitude transfer in the channel.
    const VocoderChannel::FrameSettings settings { mode == DataModelSpectralBlendDevice::adaptive, resolution.value,
                                                   attack.value, release.value, shift.value };

    float wetLeft = channels.left.process (inputLeft[0], inputLeft[1], settings);
    float wetRight = channels.right.process (inputRight[0], inputRight[1], settings);

    float dryLeft = inputLeft[1];
    float dryRight = inputRight[1];
    channels.delays.process (dryLeft, dryRight, wetLeft, wetRight);

    // mix 0 gives the delayed modulator and mix 1 gives boost x wet; mix 0.5 with gain 2 gives wet
    // + 0.5 dry.
    outputLeft[0] = dryLeft + (gain * wetLeft - dryLeft) * mix;
    outputRight[0] = dryRight + (gain * wetRight - dryRight) * mix;

    inputLeft[0] = inputRight[0] = 0.0f;
    inputLeft[1] = inputRight[1] = 0.0f;
}
} // namespace tarvex
