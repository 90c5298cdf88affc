/*
 * Shifts the pitch and formants of the input using grains timed to its detected period. Each
 * sample is written into stereo rings four windows long. Every hop, the mono detection rings are
 * analysed, and an accepted period replaces the one periodSmoother follows. Grains two periods
 * long, scaled by the formant factor, start once per output period and are read back under a
 * raised-cosine window. countdown, readOffset and the grain slots carry the timing from sample to
 * sample.
 */
#include "SynthVocalPitchDevice.h"

#include "catalogue/pitch/DataModelVocalPitchDevice.h"
#include "runtime/EngineContext.h"
#include "units/dsp/CubicInterpolation.h"

#include <algorithm>
#include <cmath>

namespace tarvex
{
namespace
{
constexpr float lowestFrequency = 50.0f, highestFrequency = 3000.0f;
constexpr float relaxation = 0.025f; // towards the lowest offset per grain, when not shifting
} // namespace

SynthVocalPitchDevice::SynthVocalPitchDevice (DataModelVocalPitchDevice& device)
    : SynthDeviceBase (device, device.portMeters),
      pitch (*this, device.getPitch()),
      formants (*this, device.getFormants()),
      dryWet (*this, device.getDryWet()),
      pitchSmoother (2, &pitch.value, pitch.value),
      formantSmoother (2, &formants.value, formants.value),
      wetSmoother (0, nullptr, dryWet.value),
      periodSmoother (0, &period),
      on (device.getOn().committedValue),
      quantise (device.getQuantise().committedValue)
{
    addSmoother (pitchSmoother);
    addSmoother (formantSmoother);
    addSmoother (wetSmoother);
    addSmoother (periodSmoother);
}

void SynthVocalPitchDevice::prepare (double engineRate)
{
    SynthDeviceBase::prepare (engineRate);
    sampleRate = engineRate;
    // At 48 kHz, floor(1024.0) gives 1024; at 44.1 kHz, 940 rounds up to 1024. The ring then holds
    // 4096 samples and a hop is 128.
    windowSize = juce::nextPowerOfTwo ((int) std::floor (engineRate * 0.021333333333333333));
    ringSize = 4 * windowSize;
    detector.prepare (windowSize);
    hop = std::max (1, windowSize / 8);

    // Kept at their largest size, so a lower rate reuses them.
    if ((int) ringLeft.size() < ringSize)
    {
        for (auto* ring : { &ringLeft, &ringRight })
            ring->assign ((size_t) ringSize, 0.0f);
        for (auto* ring : { &monoRing, &squaresRing })
            ring->assign ((size_t) windowSize, 0.0f);
    }

    resetState();
}

void SynthVocalPitchDevice::resetState()
{
    for (auto* ring : { &ringLeft, &ringRight, &monoRing, &squaresRing })
        std::fill (ring->begin(), ring->end(), 0.0f);

    detectIndex = writeIndex = hopCounter = 0;
    // Starts at 10 ms (a 100 Hz period) until a detection arrives; countdown −1 makes the first
    // sample start a grain.
    period = (float) (sampleRate * 0.01);
    for (auto& grain : grains)
        grain = {};
    readOffset = 0.0f;
    countdown = -1.0f;
}

float SynthVocalPitchDevice::quantisedPeriod (float periodSamples, double rate) noexcept
{
    // Rounds the period's frequency to the nearest equal-tempered note: 109 samples at 48 kHz is
    // 440.4 Hz, which rounds to note 69 and converts back to 109.09 samples.
    const double note = std::round (69.0 + 12.0 * std::log2 (rate / ((double) periodSamples * 440.0)));
    return (float) (rate * std::exp2 (-(note - 69.0) / 12.0) / 440.0);
}

void SynthVocalPitchDevice::startGrain (float p, float semitones, float u) noexcept
{
    const float previousCountdown = countdown;
    countdown += 1.0f;

    // +12 semitones halves the output period, so grains start twice as often.
    float l = p * std::exp2 (-semitones / 12.0f);
    if (quantise)
        l = quantisedPeriod (l, sampleRate);
    outputPeriod = l;

    const float length = 2.0f * p / u;
    // With u > 1 the offset falls by u − 1 per sample, so a grain must start at least length × (u
    // − 1) back for the offset to stay at or above zero.
    const float lowest = std::max (0.0f, -length * (1.0f - u));

    if (l != p)
        readOffset += l - p;
    else
        readOffset += (lowest - readOffset) * relaxation;

    // By whole periods, so that the grain still starts on the same point of the waveform (p is
    // at least 1 sample, so both loops end).
    while (readOffset < lowest)
        readOffset += p;
    while (readOffset > lowest + 2.0f * p)
        readOffset -= p;

    // A finished slot is reused; if none is free, the first slot is overwritten.
    auto slot = std::find_if (grains.begin(), grains.end(), [] (const Grain& g) { return g.age >= g.length; });
    if (slot == grains.end())
        slot = grains.begin();

    *slot = { writeIndex, -countdown, length, readOffset, 1.0f - u };
    // The next grain starts l samples after this one, with fractions kept. This grain's age starts
    // below zero by countdown + 1, so its window is offset by that fraction of a sample.
    countdown = previousCountdown + l;
}

void SynthVocalPitchDevice::process()
{
    const float inL = inputLeft[0], inR = inputRight[0];
    inputLeft[0] = inputRight[0] = 0.0f;

    const float wet = wetSmoother.stepTowards (on ? dryWet.value : 0.0f);
    const float semitones = pitchSmoother.step();
    const float u = std::exp2 (formantSmoother.step());

    // With no ring allocated, the input passes through unchanged.
    if (ringSize == 0)
    {
        outputLeft[0] = inL;
        outputRight[0] = inR;
        return;
    }

    const float m = 0.5f * (inL + inR);
    monoRing[(size_t) detectIndex] = m;
    squaresRing[(size_t) detectIndex] = m * m;
    ringLeft[(size_t) writeIndex] = inL;
    ringRight[(size_t) writeIndex] = inR;

    if (++hopCounter >= hop)
    {
        float detected = 0.0f, clarity = 0.0f;
        const int oldest = (detectIndex + 1) & (windowSize - 1);
        if (detector.detect (squaresRing.data(), monoRing.data(), oldest, 0.5f, 0.9f, detected, clarity) && detected > 0.0f)
        {
            const float frequency = context->engineRateFloat / detected;
            // Detections outside 50–3000 Hz are ignored, and the last period is kept.
            if (frequency >= lowestFrequency && frequency <= highestFrequency)
                period = detected;
        }
        hopCounter = 0;
    }

    const float p = std::max (1.0f, periodSmoother.step());

    if (countdown <= 0.0f)
        startGrain (p, semitones, u);
    countdown -= 1.0f;

    float sumL = 0.0f, sumR = 0.0f;
    // Offsets are clamped so that the cubic read stays inside the ring.
    const auto maxOffset = (float) (ringSize - 3);
    for (auto& grain : grains)
    {
        if (grain.age >= grain.length)
            continue;

        if (grain.age >= 0.0f)
        {
            float left, right;
            readCubicDelayStereo (ringLeft.data(), ringRight.data(), ringSize, grain.position, juce::jlimit (0.0f, maxOffset, grain.offset), left, right);
            const float w = 0.5f - 0.5f * std::cos (juce::MathConstants<float>::twoPi * grain.age / grain.length);
            sumL += w * left;
            sumR += w * right;
            grain.offset += grain.increment;
        }

        if (++grain.position == ringSize)
            grain.position = 0;
        grain.age += 1.0f;
    }

    outputLeft[0] = inL + (sumL - inL) * wet;
    outputRight[0] = inR + (sumR - inR) * wet;

    detectIndex = (detectIndex + 1) & (windowSize - 1);
    if (++writeIndex == ringSize)
        writeIndex = 0;
}
} // namespace tarvex
