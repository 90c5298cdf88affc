#pragma once

#include "units/dsp/AlignedBuffer.h"

namespace tarvex
{
// A linear-phase low-pass: a second-order Butterworth section runs forward in real time, and
// every N/2 samples the same section runs backward over the last 2N forward outputs (N to warm
// up, N windowed into an overlap-add accumulator). Forward and exact time reverse make a
// zero-phase response (the magnitude squared) delayed by 2N samples. Every sample keeps the
// coefficients it was filtered with, so the backward pass uses them too and a moving cutoff
// stays linear-phase.
//
// The Hann window of length N belongs to the owner (LinearPhaseBandSplitter shares one window
// among its filters).
class LinearPhaseLowPassFilter
{
public:
    LinearPhaseLowPassFilter() = default;

    // blockSize N is a power of two of at least 2. Allocates when N grows beyond what was
    // allocated before; clears the rings, accumulators and states.
    void prepare (double newSampleRate, int blockSize, const float* hannWindow);

    // Does nothing (and writes no output) while the rate is not above 0. The owner keeps the
    // cutoff below half the rate.
    void processSample (float inL, float inR, float& outL, float& outR, double cutoffHz) noexcept;

    int getBlockSize() const noexcept { return blockSize; }
    int getLatency() const noexcept { return 2 * blockSize; }

private:
    void runBackwardPass() noexcept;

    double sampleRate = 0.0;
    int blockSize = 0, halfBlock = 0, ringLength = 0, writeIndex = 0;
    int ringMask = 0, blockMask = 0, halfBlockMask = 0;
    int capacity = 0;
    bool fillPending = false;
    double s1L = 0.0, s1R = 0.0, s2L = 0.0, s2R = 0.0;
    AlignedBuffer<float> forwardL, forwardR;
    AlignedBuffer<float> accumulatorL, accumulatorR;
    const float* window = nullptr;
    AlignedBuffer<double> gHistory, hHistory;
};
} // namespace tarvex
