#pragma once

#include "units/dsp/AlignedBuffer.h"
#include "units/dsp/FftSetup.h"

#include <vector>

namespace tarvex
{
// FFT cross-correlation of two ring-buffer segments of half the transform size, with a finder
// for the strongest interpolated peak. After correlate, getResult()[half + k] is
// sum over n of a[n + k] b[n] / fftSize for lags k = -half .. half-1.
class CrossCorrelator
{
public:
    CrossCorrelator() = default;

    // Allocates when the size grows; returns half = fftSize / 2, the segment length.
    int prepare (int ringLength, int fftSize);

    // Correlates `half` samples of ringA from startA with `half` samples of ringB from startB.
    // The starts may lie one ring length outside the ring; reads wrap at the ring length.
    void correlate (const float* ringA, int startA, const float* ringB, int startB) noexcept;

    // The highest peak of a closed positive lobe, interpolated, as a lag in samples; true when
    // it exceeds 1e-5. positiveOnly searches from lag 0 up.
    bool findPeakLag (float& lag, bool positiveOnly) noexcept;

    int getHalf() const noexcept { return half; }
    const float* getResult() const noexcept { return result.data(); }
    const std::vector<float>& getPeakLags() const noexcept { return lags; }
    const std::vector<float>& getPeakValues() const noexcept { return peaks; }

private:
    int ringLength = 0, half = 0, fftSize = 0, capacity = 0;
    FftSetupPtr setup;
    AlignedBuffer<float> bufferA, bufferB, work, result;

    // Reserved to the largest possible count at prepare, so the audio thread never grows them.
    std::vector<float> lags, peaks;
};
} // namespace tarvex
