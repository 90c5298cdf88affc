/*
 * Warps the spectrum of a stereo signal by running mid and side through two SpectralWarpChannel
 * instances, driven by the document's curve and "amount". update takes a snapshot of the committed
 * curve and sets the wet target from "on". process encodes mid and side, decodes the result,
 * aligns dry and wet in the delays, and crossfades them. "amount" is read unsmoothed on every
 * sample.
 */
#include "SynthSpectralWarpDevice.h"

#include "catalogue/pitch/DataModelSpectralWarpDevice.h"
#include "runtime/EngineContext.h"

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

void SynthSpectralWarpDevice::prepare (double engineRate)
{
    SynthDeviceBase::prepare (engineRate);
    sampleRate = engineRate;
    // At 48 kHz this gives 1024.
    fftSize = fftSizeFor (engineRate);
    mid.prepare (engineRate, fftSize);
    side.prepare (engineRate, fftSize);

    delays.setLatency (fftSize, TransformLatency::realised (DataModelSpectralWarpDevice::latencyMs, engineRate, fftSize));
}

void SynthSpectralWarpDevice::resetState()
{
    // Before prepare, the channels and delays hold nothing to clear.
    if (sampleRate <= 0.0)
        return;

    mid.reset();
    side.reset();
    delays.clear();
}

void SynthSpectralWarpDevice::update()
{
    // process reads this snapshot until the next update.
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

    delays.process (inL, inR, wetL, wetR);

    outputLeft[0] = inL + (wetL - inL) * w;
    outputRight[0] = inR + (wetR - inR) * w;
}
} // namespace tarvex
