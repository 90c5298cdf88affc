#pragma once

#include "units/dsp/AlignedBuffer.h"
#include "units/dsp/LinearPhaseLowPassFilter.h"
#include "units/dsp/StereoDelayLine.h"

#include <vector>

namespace tarvex
{
// An n-band linear-phase splitter: band 0 is the low-pass at crossover 0, band i the difference
// of the low-passes at crossovers i and i-1, and the top band the input delayed by 2N minus the
// highest low-pass. The bands therefore always sum to the input delayed by exactly 2N samples.
class LinearPhaseBandSplitter
{
public:
    // numBands is at least 2. Prepared for no rate: every band is silent until prepare.
    explicit LinearPhaseBandSplitter (int numBands);

    // Allocates when the block size grows; clears every filter and the top band's delay.
    void prepare (double sampleRate, int blockSize);

    // bandsL and bandsR receive numBands samples; crossoverHz holds numBands - 1 ascending
    // frequencies below half the rate.
    void process (float inL, float inR, float* bandsL, float* bandsR, const float* crossoverHz) noexcept;

    int getNumBands() const noexcept { return numBands; }
    int getBlockSize() const noexcept { return blockSize; }
    int getLatency() const noexcept { return 2 * blockSize; }

    // The block size the band devices use: the smallest power of two not below
    // (int) (rate x 0.021333333333333333), so 1024 at 44.1 and 48 kHz.
    static int blockSizeForRate (double sampleRate) noexcept;

private:
    int numBands;
    double sampleRate = 0.0;
    int blockSize = 0;
    AlignedBuffer<float> window;
    std::vector<LinearPhaseLowPassFilter> filters;
    StereoDelayLine topDelay;
};
} // namespace tarvex
