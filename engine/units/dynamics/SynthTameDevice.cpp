/*
 * Drives one TameChannel per side of a stereo signal. prepare sizes the transforms and delay lines
 * for a rate; update passes the committed settings to both channels each block; process feeds a
 * sample through each channel, runs a channel's frame step when it reports a frame, aligns dry and
 * wet and crossfades them by "on"; publish sends the last frame's spectra to readers.
 */
#include "SynthTameDevice.h"

#include "catalogue/dynamics/DataModelTameDevice.h"
#include "runtime/SanitisedInput.h"
#include "units/DirectProcessCommand.h"
#include "units/dynamics/SideChainInput.h"

namespace tarvex
{
SynthTameDevice::SynthTameDevice (DataModelTameDevice& device)
    : SynthDeviceBase (device, device.portMeters),
      speed (*this, device.getSpeed()),
      reduction (*this, device.getReduction()),
      threshold (*this, device.getThreshold()),
      document (device),
      sideChain (hasSideChainInput (device)),
      wetMix (0, &wetMixTarget),
      on (device.getOn().committedValue),
      resolution (device.getResolution().committedValue),
      smoothing (device.getFrequencySmoothing().committedValue),
      startFrequency (device.getStartFrequency().committedValue),
      invert (device.getInvert().committedValue)
{
    addSmoother (wetMix);
    installDirectProcessCommand (*this);
}

int SynthTameDevice::latencySamplesFor (double rate) noexcept
{
    // E.g. 48 kHz: N = 1024 and round(0.024 x 48000) = 1152, the longer, so 1152.
    return TransformLatency::realised (DataModelTameDevice::latencyMs, rate, fftSizeFor (rate));
}

void SynthTameDevice::prepare (double engineRate)
{
    if (engineRate == sampleRate)
        return;

    sampleRate = engineRate;
    fftSize = fftSizeFor (engineRate);

    left.configure (engineRate, fftSize, sideChain);
    right.configure (engineRate, fftSize, sideChain);

    delays.setLatency (fftSize, latencySamplesFor (engineRate));

    // A new rate or size leaves every buffered frame and delayed sample meaningless.
    resetState();
}

void SynthTameDevice::resetState()
{
    left.reset();
    right.reset();
    delays.clear();
    framePending = false;
}

void SynthTameDevice::update()
{
    // Read once, so both channels get the same values within a block.
    const float res = resolution;
    const float smooth = smoothing;
    const float start = startFrequency;
    const bool inverted = invert;

    for (auto* channel : { &left, &right })
        channel->update (res, smooth, start, inverted);

    wetMixTarget = on ? 1.0f : 0.0f;
}

void SynthTameDevice::process()
{
    // Stepped before the check below, so the crossfade keeps moving even while unprepared.
    const float mix = wetMix.step();

    // Not yet prepared: the unit outputs silence and still clears its inputs.
    if (! left.isConfigured())
    {
        outputLeft[0] = outputRight[0] = 0.0f;
        inputLeft[0] = inputRight[0] = inputLeft[1] = inputRight[1] = 0.0f;
        return;
    }

    // Sanitised as the engine takes its input: a transform or delay line holding a NaN or an
    // infinity would spoil whole frames, and a huge sample would overflow the magnitudes.
    const float mainLeft = sanitiseInputSample (inputLeft[0]);
    const float mainRight = sanitiseInputSample (inputRight[0]);
    const float sideChainLeft = sanitiseInputSample (inputLeft[1]);
    const float sideChainRight = sanitiseInputSample (inputRight[1]);

    const float s = speed.value;
    const float r = reduction.value;
    const float t = threshold.value;

    bool leftFrame = false, rightFrame = false;
    float wetLeft = left.process (mainLeft, sideChainLeft, leftFrame);
    if (leftFrame)
        left.processFrame (s, r, t);

    float wetRight = right.process (mainRight, sideChainRight, rightFrame);
    if (rightFrame)
        right.processFrame (s, r, t);

    // Stays set until publish has written the spectra, so a frame made while no display reads is
    // kept for later.
    framePending = framePending || leftFrame || rightFrame;

    float dryLeft = mainLeft;
    float dryRight = mainRight;
    // Delays the dry path and the wet path to the latency set in prepare, so the crossfade below
    // mixes aligned samples.
    delays.process (dryLeft, dryRight, wetLeft, wetRight);

    outputLeft[0] = dryLeft + (wetLeft - dryLeft) * mix;
    outputRight[0] = dryRight + (wetRight - dryRight) * mix;
    inputLeft[0] = inputRight[0] = inputLeft[1] = inputRight[1] = 0.0f;
}

void SynthTameDevice::publish()
{
    SynthDeviceBase::publish();

    auto& spectrum = document.getSpectrum();
    // Nothing to send without a new frame, a reader or a prepared transform.
    if (! framePending || ! spectrum.hasReaders() || ! left.isConfigured())
        return;

    // Channels 0 and 1 carry the left and right main magnitudes, 2 and 3 their linear factors,
    // halfSize bins each.
    const int half = left.getHalfSize();
    spectrum.writeChannel (0, left.getMagnitudes(), half, left.getBinWidth());
    spectrum.writeChannel (1, right.getMagnitudes(), half, right.getBinWidth());
    spectrum.writeChannel (2, left.getFactors(), half, left.getBinWidth());
    spectrum.writeChannel (3, right.getFactors(), half, right.getBinWidth());
    framePending = false;
}
} // namespace tarvex
