#pragma once

#include "units/dsp/AlignedBuffer.h"
#include "units/dsp/FftSetup.h"

#include <vector>

namespace tarvex
{
// Period detection by the normalised square difference function (autocorrelation through one
// zero-padded transform of twice the window) with key-maximum picking.
class PitchDetector
{
public:
    PitchDetector() = default;

    // Allocates when the window grows. windowSize is a power of two of at least 8.
    void prepare (int windowSize);

    // Analyses the W samples of signalRing starting (oldest) at start; squaresRing holds their
    // squares at the same positions. On success returns true with the period in samples
    // (interpolated) and the clarity (0 .. 1). Silence returns false.
    bool detect (const float* squaresRing, const float* signalRing, int start,
                 float absoluteThreshold, float relativeThreshold, float& period, float& clarity) noexcept;

    int getWindowSize() const noexcept { return windowSize; }
    const float* getNsdf() const noexcept { return nsdf.data(); }

private:
    int windowSize = 0, mask = 0, capacity = 0;
    AlignedBuffer<float> mTerm;
    FftSetupPtr setup;
    AlignedBuffer<float> transform, work;
    AlignedBuffer<float> nsdf;

    // Reserved to the window size at prepare, so the audio thread never grows them.
    std::vector<float> lags, values;
};
} // namespace tarvex
