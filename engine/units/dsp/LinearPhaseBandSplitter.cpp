/*
 * Splits a stereo sample into bands by running the low-pass filters from the highest crossover
 * down. Each filter's output becomes a band and is subtracted from the band above it. The top band
 * starts as the input delayed by twice the block size.
 */
#include "units/dsp/LinearPhaseBandSplitter.h"

#include "units/dsp/HannWindow.h"

#include <juce_core/juce_core.h>

#include <algorithm>

namespace tarvex
{
LinearPhaseBandSplitter::LinearPhaseBandSplitter (int bands)
    : numBands (std::max (bands, 2)),
      filters (static_cast<size_t> (numBands - 1))
{
    // Rate 0 leaves the splitter unprepared, so process writes silence until prepare gets a real
    // rate.
    prepare (0.0, 2048);
}

void LinearPhaseBandSplitter::prepare (double newSampleRate, int newBlockSize)
{
    sampleRate = newSampleRate;

    if (newBlockSize != blockSize)
    {
        blockSize = newBlockSize;
        // The window only grows; a smaller block uses the first blockSize floats.
        if (window.size() < static_cast<size_t> (blockSize))
            window.allocate (static_cast<size_t> (blockSize));

        fillPeriodicHann (window.data(), blockSize);

        topDelay.setDelay (0, 2 * blockSize);
    }

    for (auto& filter : filters)
        filter.prepare (sampleRate, blockSize, window.data());

    topDelay.clear();
}

void LinearPhaseBandSplitter::process (float inL, float inR, float* bandsL, float* bandsR, const float* crossoverHz) noexcept
{
    // Unprepared filters write nothing: give silent bands rather than stale ones.
    if (sampleRate <= 0.0)
    {
        std::fill_n (bandsL, numBands, 0.0f);
        std::fill_n (bandsR, numBands, 0.0f);
        return;
    }

    const int top = numBands - 1;
    bandsL[top] = inL;
    bandsR[top] = inR;
    topDelay.process (bandsL[top], bandsR[top]);

    for (int i = top - 1; i >= 0; --i)
    {
        filters[static_cast<size_t> (i)].processSample (inL, inR, bandsL[i], bandsR[i], static_cast<double> (crossoverHz[i]));
        // Band i+1 held low-pass i+1, or the delayed input at the top, so it keeps only the part
        // between crossovers i and i+1.
        bandsL[i + 1] -= bandsL[i];
        bandsR[i + 1] -= bandsR[i];
    }
}

int LinearPhaseBandSplitter::blockSizeForRate (double sampleRate) noexcept
{
    // At 44100 Hz this is 940, rounded up to 1024.
    return static_cast<int> (juce::nextPowerOfTwo (static_cast<int> (sampleRate * 0.021333333333333333)));
}
} // namespace tarvex
