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

int SynthCepstralWarpDevice::fftSizeFor (double engineRate) noexcept
{
    return (int) juce::nextPowerOfTwo ((int) std::lround (engineRate * 0.021333333333333333));
}

void SynthCepstralWarpDevice::prepare (double engineRate)
{
    sampleRate = engineRate;
    fftSize = fftSizeFor (engineRate);
    left.setup (engineRate, fftSize);
    right.setup (engineRate, fftSize);

    const int lag = latencyFor (engineRate);
    dryDelay.setDelay (0, lag);
    wetDelay.setDelay (fftSize, lag);
}

void SynthCepstralWarpDevice::resetState()
{
    left.reset();
    right.reset();
    dryDelay.clear();
    wetDelay.clear();
}

void SynthCepstralWarpDevice::process()
{
    const CepstralWarpChannel::FrameSettings settings { amount.value, warp.value, resolution.value, warpMode };

    float dryLeft = inputLeft[0];
    float dryRight = inputRight[0];
    float wetLeft = left.process (dryLeft, settings);
    float wetRight = right.process (dryRight, settings);

    dryDelay.process (dryLeft, dryRight);
    wetDelay.process (wetLeft, wetRight);

    const float w = wetAmount.stepTowards (on ? 1.0f : 0.0f);
    outputLeft[0] = dryLeft + w * (wetLeft - dryLeft);
    outputRight[0] = dryRight + w * (wetRight - dryRight);
    inputLeft[0] = 0.0f;
    inputRight[0] = 0.0f;
}
} // namespace tarvex
