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

int SynthSpectralBlendDevice::fftSizeFor (double engineRate) noexcept
{
    return (int) juce::nextPowerOfTwo ((int) std::lround (engineRate * 0.010666666666666666));
}

void SynthSpectralBlendDevice::prepare (double engineRate)
{
    sampleRate = engineRate;
    fftSize = fftSizeFor (engineRate);
    left.setup (engineRate, fftSize);
    right.setup (engineRate, fftSize);

    const int lag = latencyFor (engineRate);
    dryDelay.setDelay (0, lag);
    wetDelay.setDelay (fftSize, lag);
    lastMode = mode;
}

void SynthSpectralBlendDevice::resetState()
{
    if (sampleRate <= 0.0)
        return;

    left.reset();
    right.reset();
    dryDelay.clear();
    wetDelay.clear();
}

void SynthSpectralBlendDevice::update()
{
    // Leaving "Adaptive" drops its envelope, so a return to it starts from silence.
    const int current = mode;
    if (current != lastMode && current == DataModelSpectralBlendDevice::direct)
    {
        left.clearEnvelope();
        right.clearEnvelope();
    }

    lastMode = current;
}

void SynthSpectralBlendDevice::process()
{
    const float mix = wetMix.stepTowards (on ? dryWet.value : 0.0f);
    const float gain = boostSmoother.step();

    const VocoderChannel::FrameSettings settings { mode == DataModelSpectralBlendDevice::adaptive, resolution.value,
                                                   attack.value, release.value, shift.value };

    float wetLeft = left.process (inputLeft[0], inputLeft[1], settings);
    float wetRight = right.process (inputRight[0], inputRight[1], settings);

    float dryLeft = inputLeft[1];
    float dryRight = inputRight[1];
    dryDelay.process (dryLeft, dryRight);
    wetDelay.process (wetLeft, wetRight);

    outputLeft[0] = dryLeft + (gain * wetLeft - dryLeft) * mix;
    outputRight[0] = dryRight + (gain * wetRight - dryRight) * mix;

    inputLeft[0] = inputRight[0] = 0.0f;
    inputLeft[1] = inputRight[1] = 0.0f;
}
} // namespace tarvex
