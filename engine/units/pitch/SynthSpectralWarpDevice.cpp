#include "SynthSpectralWarpDevice.h"

#include "catalogue/pitch/DataModelSpectralWarpDevice.h"
#include "runtime/EngineContext.h"
#include "units/dsp/TransformLatency.h"

#include <cmath>

namespace tarvex
{
SynthSpectralWarpDevice::SynthSpectralWarpDevice (DataModelSpectralWarpDevice& device)
    : SynthDeviceBase (device, device.portMeters),
      amount (*this, device.getAmount()),
      wetMix (0, &wetMixTarget, 1.0f),
      document (device),
      on (device.getOn().committedValue)
{
    addSmoother (wetMix);
}

int SynthSpectralWarpDevice::fftSizeFor (double engineRate) noexcept
{
    return juce::nextPowerOfTwo ((int) std::lround (engineRate * 0.021333333333333333));
}

void SynthSpectralWarpDevice::prepare (double engineRate)
{
    SynthDeviceBase::prepare (engineRate);
    sampleRate = engineRate;
    fftSize = fftSizeFor (engineRate);
    mid.prepare (engineRate, fftSize);
    side.prepare (engineRate, fftSize);

    const int latency = TransformLatency::realised ((int) std::lround (engineRate * 0.024), fftSize);
    dryDelay.setDelay (0, latency);
    wetDelay.setDelay (fftSize, latency); // the transform adds N
}

void SynthSpectralWarpDevice::resetState()
{
    if (sampleRate <= 0.0)
        return;

    mid.reset();
    side.reset();
    dryDelay.clear();
    wetDelay.clear();
}

void SynthSpectralWarpDevice::update()
{
    curveView = document.getCurve().getCommittedView (false);
    wetMixTarget = on ? 1.0f : 0.0f;
}

void SynthSpectralWarpDevice::process()
{
    const float w = wetMix.step();
    float inL = inputLeft[0], inR = inputRight[0];
    inputLeft[0] = inputRight[0] = 0.0f;

    const float a = amount.value;
    const float m = mid.process ((inL + inR) * midSideScale, curveView, a);
    const float s = side.process ((inL - inR) * midSideScale, curveView, a);
    float wetL = (m + s) * midSideScale, wetR = (m - s) * midSideScale;

    dryDelay.process (inL, inR);
    wetDelay.process (wetL, wetR);

    outputLeft[0] = inL + (wetL - inL) * w;
    outputRight[0] = inR + (wetR - inR) * w;
}
} // namespace tarvex
