#pragma once

#include "units/dsp/StftProcessor.h"
#include "units/dsp/UserCurve.h"

#include <memory>
#include <vector>

namespace tarvex
{
// One channel of the spectral warp: a phase vocoder (N, hop N / 4) that estimates each bin's true
// frequency, moves the bin to round(i D) with D the curve's factor for the bin's frequency
// (blended by the amount), and integrates new phases from the moved frequencies. The output is
// the input delayed by N when nothing moves, without DC and without bins at or above 22050 Hz.
class SpectralWarpChannel
{
public:
    // Allocates; call where the owner is prepared.
    void prepare (double sampleRate, int frameSize);

    // Clears the transform and the phases, keeping the size.
    void reset() noexcept;

    float process (float input, const UserCurveView& curve, float amount) noexcept;

    static constexpr float logMin = 1.0f;          // log10 of 10 Hz
    static constexpr float logRange = 3.3434086f;  // up to log10 of 22050 Hz
    static constexpr float highestFrequency = 22050.0f;

private:
    void processFrame (const UserCurveView& curve, float amount) noexcept;

    std::unique_ptr<StftProcessor> stft;
    int fftSize = 0, halfSize = 0;
    std::vector<float> analysisPhase, magnitude, warpedMagnitude, synthesisPhase, phaseOffset;
    std::vector<double> frequency, warpedFrequency; // Hz; in double so that integrated phases do not drift
    float binWidth = 0.0f;
};
} // namespace tarvex
