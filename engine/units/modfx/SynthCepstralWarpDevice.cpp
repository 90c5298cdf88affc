/*
 * Runs the timbre warp on a stereo sample stream. prepare sizes both CepstralWarpChannel
 * transforms and the alignment delays from the rate. Each process call feeds one sample per side
 * through its channel, lines dry and wet up, and crossfades between them by a weight that glides
 * to 1 while "on" is set and to 0 otherwise.
 */
#include "SynthCepstralWarpDevice.h"

#include "catalogue/modfx/DataModelCepstralWarpDevice.h"

namespace tarvex
{
SynthCepstralWarpDevice::SynthCepstralWarpDevice (DataModelCepstralWarpDevice& device)
    : SynthDeviceBase (device, device.portMeters),
      warp (*this, device.getWarp()),
      resolution (*this, device.getResolution()),
      amount (*this, device.getAmount()),
      wetAmount (0, &onTarget, 0.0f),
      on (device.getOn().committedValue),
      warpMode (device.getWarpMode().committedValue)
{
    addSmoother (wetAmount);
}

int SynthCepstralWarpDevice::latencyFor (double engineRate) noexcept
{
    return TransformLatency::realised (DataModelCepstralWarpDevice::latencyMs, engineRate, fftSizeFor (engineRate));
}

void SynthCepstralWarpDevice::prepare (double engineRate)
{
    channels.setup (engineRate, fftSizeFor (engineRate), latencyFor (engineRate));
}

void SynthCepstralWarpDevice::resetState()
{
    channels.reset();
}

void SynthCepstralWarpDevice::process()
{
    const CepstralWarpChannel::FrameSettings settings { amount.value, warp.value, resolution.value, warpMode };

    float dryLeft = inputLeft[0];
    float dryRight = inputRight[0];
    float wetLeft = channels.left.process (dryLeft, settings);
    float wetRight = channels.right.process (dryRight, settings);

    channels.delays.process (dryLeft, dryRight, wetLeft, wetRight);

    // At w = 0 the output is the delayed dry signal, so switching off still keeps the latency; w =
    // 0.25 gives 0.75 dry plus 0.25 wet.
    const float w = wetAmount.stepTowards (on ? 1.0f : 0.0f);
    outputLeft[0] = dryLeft + w * (wetLeft - dryLeft);
    outputRight[0] = dryRight + w * (wetRight - dryRight);
    inputLeft[0] = 0.0f;
    inputRight[0] = 0.0f;
}
} // namespace tarvex
