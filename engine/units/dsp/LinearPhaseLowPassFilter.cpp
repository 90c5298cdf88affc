/*
 * Runs a second-order TPT low-pass forward each sample into a ring of 2N outputs and stores each
 * sample's g and h next to it. Every N/2 samples runBackwardPass filters the ring again, newest
 * first, with those stored coefficients. It warms up on the newest N samples and adds the older N,
 * Hann-weighted, into the accumulators. processSample then returns and clears one accumulator slot
 * per sample. prepare must run first: it sets the masks that every wrap uses, which is why N must
 * be a power of two.
 */
#include "units/dsp/LinearPhaseLowPassFilter.h"

#include "units/dsp/TptSection.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace tarvex
{
namespace
{
constexpr double butterworthDamping = 1.4142135623730951;
}

void LinearPhaseLowPassFilter::prepare (double newSampleRate, int newBlockSize, const float* hannWindow)
{
    // Every index wraps with an AND, so N must be a power of two; N >= 2 keeps halfBlockMask at 0
    // or more.
    jassert (juce::isPowerOfTwo (newBlockSize) && newBlockSize >= 2);
    sampleRate = newSampleRate;

    if (newBlockSize != blockSize)
    {
        blockSize = newBlockSize;
        halfBlock = blockSize / 2;
        ringLength = 2 * blockSize;
        ringMask = ringLength - 1;
        blockMask = blockSize - 1;
        halfBlockMask = halfBlock - 1;

        // Buffers only grow, so a smaller N reuses the larger arrays and the masks keep indexing
        // inside them.
        if (blockSize > capacity)
        {
            forwardL.allocate (static_cast<size_t> (ringLength));
            forwardR.allocate (static_cast<size_t> (ringLength));
            gHistory.allocate (static_cast<size_t> (ringLength));
            hHistory.allocate (static_cast<size_t> (ringLength));
            accumulatorL.allocate (static_cast<size_t> (blockSize));
            accumulatorR.allocate (static_cast<size_t> (blockSize));
            capacity = blockSize;
        }
    }

    std::fill_n (forwardL.data(), ringLength, 0.0f);
    std::fill_n (forwardR.data(), ringLength, 0.0f);
    std::fill_n (accumulatorL.data(), blockSize, 0.0f);
    std::fill_n (accumulatorR.data(), blockSize, 0.0f);
    window = hannWindow;
    s1L = s1R = s2L = s2R = 0.0;
    writeIndex = 0;
    // gHistory and hHistory are not cleared here; the first backward pass overwrites their
    // unwritten entries.
    fillPending = true;
}

void LinearPhaseLowPassFilter::processSample (float inL, float inR, float& outL, float& outR, double cutoffHz) noexcept
{
    if (sampleRate <= 0.0)
        return;

    const int t = writeIndex;
    // g is the prewarped tan(pi fc / fs): fc = fs / 4 gives g = 1 and h = 1 / (2 + 1.414...) ≈
    // 0.293.
    const double g = std::tan (cutoffHz * juce::MathConstants<double>::pi / sampleRate);
    const double h = 1.0 / ((g + butterworthDamping) * g + 1.0);
    gHistory[t] = g;
    hHistory[t] = h;

    forwardL[t] = static_cast<float> (tptStep<double> (inL, g, butterworthDamping, h, s1L, s2L).lowPass);
    forwardR[t] = static_cast<float> (tptStep<double> (inR, g, butterworthDamping, h, s1R, s2R).lowPass);

    // With N = 4 the pass runs after t = 1, 3, 5 and 7. It runs before the read below, so slot t
    // already holds what this pass added.
    if (((t + 1) & halfBlockMask) == 0)
        runBackwardPass();

    const int slot = t & blockMask;
    outL = accumulatorL[slot];
    outR = accumulatorR[slot];
    accumulatorL[slot] = 0.0f;
    accumulatorR[slot] = 0.0f;
    // writeIndex advances only after the pass, so runBackwardPass sees it as the sample just
    // written.
    writeIndex = (t + 1) & ringMask;
}

void LinearPhaseLowPassFilter::runBackwardPass() noexcept
{
    const int t = writeIndex;

    // Until the ring has gone round once, coefficients not yet written read those of sample 0.
    if (fillPending)
    {
        // For N = 4 the first pass runs at t = 1 and reads ring indices 1, 0, 7 … 2. Only 0 and 1
        // have coefficients, so 2 to 7 copy those of index 0, and their forward values are zeros
        // from prepare.
        std::fill (gHistory.data() + halfBlock, gHistory.data() + ringLength, gHistory[0]);
        std::fill (hHistory.data() + halfBlock, hHistory.data() + ringLength, hHistory[0]);
        fillPending = false;
    }

    // The backward run starts from the forward states, newest sample first; left and right are
    // interleaved so their recursions overlap.
    double b1L = s1L, b2L = s2L, b1R = s1R, b2R = s2R;

    for (int j = 0; j < blockSize; ++j)
    {
        const int p = (t - j) & ringMask;
        tptStep<double> (forwardL[p], gHistory[p], butterworthDamping, hHistory[p], b1L, b2L);
        tptStep<double> (forwardR[p], gHistory[p], butterworthDamping, hHistory[p], b1R, b2R);
    }

    for (int i = 0; i < blockSize; ++i)
    {
        const int p = (t - blockSize - i) & ringMask;
        const int slot = (t - i) & blockMask;
        // The window is read from its end because the pass walks backward in time.
        const float weight = window[blockSize - 1 - i];
        const auto left = tptStep<double> (forwardL[p], gHistory[p], butterworthDamping, hHistory[p], b1L, b2L);
        const auto right = tptStep<double> (forwardR[p], gHistory[p], butterworthDamping, hHistory[p], b1R, b2R);
        accumulatorL[slot] += static_cast<float> (left.lowPass) * weight;
        accumulatorR[slot] += static_cast<float> (right.lowPass) * weight;
    }
}
} // namespace tarvex
