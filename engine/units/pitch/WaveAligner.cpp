/*
 * Keeps input 1 and two mono mixes in rings, and starts a grain every interval samples at the ring
 * position the correlation picks. Each grain is Hann-windowed, read with cubic interpolation, and
 * summed into the output. reserve must run before process, and prepare switches the grain length
 * and clears all state. startGrain runs only from process, on the sample where countdown has run
 * out.
 */
#include "WaveAligner.h"

#include "units/dsp/CubicInterpolation.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace tarvex
{
void WaveAligner::reserve (int shortGrainLength, int longGrainLength)
{
    history.reserve (shortGrainLength, longGrainLength);
    prepare (longGrainLength);
}

void WaveAligner::prepare (int newGrainLength) noexcept
{
    history.prepare (newGrainLength);
    writeIndex = 0;
    // Grains start every interval samples, which equals the grain length, and last twice that, so
    // two overlap at a time. With length 512 the first grain starts on the 513th sample after
    // prepare.
    interval = (float) history.getGrainLength();
    countdown = interval;
    lastLag = 0.0f;
    for (auto& grain : grains)
        grain = {};
}

int WaveAligner::wrap (int index) const noexcept
{
    const int ringLength = history.getRingLength();
    index %= ringLength;
    return index < 0 ? index + ringLength : index;
}

void WaveAligner::startGrain() noexcept
{
    // A grain is free once it has played all its samples. When every grain is busy, the start is
    // skipped and countdown still adds an interval.
    const auto free = std::find_if (grains.begin(), grains.end(), [] (const Grain& g) { return g.position >= g.length; });
    if (free == grains.end())
        return;

    // The analysis window is the newest grain-length samples and may begin before index 0;
    // correlate receives it unwrapped.
    const int analysisStart = wrap (writeIndex - 1) - history.getGrainLength();
    auto& correlator = history.getCorrelator();
    correlator.correlate (history.getRing (mono1Ring), analysisStart, history.getRing (mono2Ring), analysisStart);

    float lag = 0.0f;
    if (! correlator.findPeakLag (lag, false) || ! std::isfinite (lag))
        lag = lastLag * lagDecay;

    lastLag = lag;

    float start = lag + (float) analysisStart;
    // Adding one ring length brings a negative start back inside the ring.
    if (start < 0.0f)
        start += (float) history.getRingLength();

    *free = { start, 0, juce::roundToInt (2.0f * interval) };
}

void WaveAligner::process (float in1L, float in1R, float in2L, float in2R, float& outL, float& outR) noexcept
{
    outL = outR = 0.0f;
    const int ringLength = history.getRingLength();
    if (ringLength == 0)
        return;

    float* const ringLeft = history.getRing (leftRing);
    float* const ringRight = history.getRing (rightRing);
    const auto w = (size_t) writeIndex;
    history.getRing (mono1Ring)[w] = 0.5f * (in1L + in1R);
    history.getRing (mono2Ring)[w] = 0.5f * (in2L + in2R);
    ringLeft[w] = in1L;
    ringRight[w] = in1R;
    if (++writeIndex == ringLength)
        writeIndex = 0;

    if (countdown <= 0.0f)
    {
        startGrain();
        countdown += interval;
    }
    countdown -= 1.0f;

    for (auto& grain : grains)
    {
        if (grain.position >= grain.length)
            continue;

        const int k = grain.position++;
        float h = grain.start + (float) k;
        if (h >= (float) ringLength)
            h -= (float) ringLength;

        // Catmull-Rom from ring[floor h] towards ring[floor h + 1]; an integral h reads ring[h].
        const auto whole = (int) h;
        const float fraction = h - (float) whole;
        const auto i0 = (size_t) wrap (whole - 1), i1 = (size_t) wrap (whole), i2 = (size_t) wrap (whole + 1), i3 = (size_t) wrap (whole + 2);
        // The Hann window is 0 at the grain's first and last samples.
        const float window = 0.5f - 0.5f * std::cos (juce::MathConstants<float>::twoPi * (float) k / (float) (grain.length - 1));

        outL += window * cubic::interpolate (ringLeft[i0], ringLeft[i1], ringLeft[i2], ringLeft[i3], fraction);
        outR += window * cubic::interpolate (ringRight[i0], ringRight[i1], ringRight[i2], ringRight[i3], fraction);
    }
}
} // namespace tarvex
