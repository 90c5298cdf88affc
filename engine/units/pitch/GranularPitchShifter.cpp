#include "GranularPitchShifter.h"

#include "units/dsp/CubicInterpolation.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace tarvex
{
void GranularPitchShifter::reserve (int shortLength, int longLength)
{
    history.reserve (shortLength, longLength);
    prepare (longLength);
}

void GranularPitchShifter::prepare (int newLength) noexcept
{
    history.prepare (newLength);
    writeIndex = 0;
    lastStart = 0.0f;
    countdown = -1.0f;
    for (auto& grain : grains)
        grain = {};
}

void GranularPitchShifter::startGrain (float k) noexcept
{
    const auto a = (float) history.getGrainLength();
    const float g = 2.0f * a / k;

    const auto free = std::find_if (grains.begin(), grains.end(), [] (const Grain& grain) { return grain.position >= grain.length; });
    if (free != grains.end())
    {
        // A grain due within the next sample waits one sample, its read index running on; every
        // position below is taken at the sample it starts playing, so that the start found by
        // the correlation is the one it reads first.
        const float position = -(countdown + 1.0f);
        const auto w = (float) (writeIndex + (position < 0.0f ? 1 : 0));
        const float o = (k > 1.0f ? w - 2.0f * (g - g / k) : w) - a;
        float start = w - a * k;

        // Where the input best continues the previous grain's read, a later start only. The
        // segments start on whole samples: the lag is taken from the whole search start and
        // carries the previous read's fraction, so that joins stay in phase instead of slipping
        // by up to a sample each (which would detune the output).
        const float previousRead = a + lastStart;
        const auto searchStart = (int) o, previousStart = (int) previousRead;
        auto& correlator = history.getCorrelator();
        const float* mono = history.getRing (monoRing);
        correlator.correlate (mono, searchStart, mono, previousStart);
        float lag = 0.0f;
        if (correlator.findPeakLag (lag, true) && std::isfinite (lag))
            start = (float) searchStart + lag + (previousRead - (float) previousStart);

        *free = { writeIndex, position, g, w - start, 1.0f - k };
        lastStart = start;
    }

    countdown += g / 2.0f;
}

void GranularPitchShifter::process (float inL, float inR, float ratio, float& outL, float& outR) noexcept
{
    outL = outR = 0.0f;
    const int ringLength = history.getRingLength();
    if (ringLength == 0)
        return;

    const float k = std::isfinite (ratio) ? juce::jlimit (0.5f, 2.0f, ratio) : 1.0f;

    float* const ringLeft = history.getRing (leftRing);
    float* const ringRight = history.getRing (rightRing);
    const auto w = (size_t) writeIndex;
    ringLeft[w] = inL;
    ringRight[w] = inR;
    history.getRing (monoRing)[w] = 0.5f * (inL + inR);

    if (countdown <= 0.0f)
        startGrain (k);
    countdown -= 1.0f;

    const auto maxOffset = (float) (ringLength - 3);
    for (auto& grain : grains)
    {
        if (grain.position >= grain.length)
            continue;

        if (grain.position >= 0.0f)
        {
            // Held inside the ring: a grain never reads ahead of the newest sample.
            const float offset = juce::jlimit (0.0f, maxOffset, grain.readOffset);
            float left, right;
            readCubicDelayStereo (ringLeft, ringRight, ringLength, grain.readIndex, offset, left, right);
            const float weight = 0.5f - 0.5f * std::cos (juce::MathConstants<float>::twoPi * grain.position / grain.length);
            outL += weight * left;
            outR += weight * right;
            grain.readOffset += grain.increment;
        }

        if (++grain.readIndex == ringLength)
            grain.readIndex = 0;
        grain.position += 1.0f;
    }

    if (++writeIndex == ringLength)
        writeIndex = 0;
}
} // namespace tarvex
