#pragma once

#include "units/dsp/PitchDetector.h"

#include <cstdint>
#include <vector>

namespace tarvex
{
// The analysis both pitch sources share: the mono input and its square in two rings of one
// detection window W (the smallest power of two not below 21.33 ms), with a detection every
// hop of W / 4 samples. The last detected frequency is kept only while it lies in the range the
// caller gives.
class PitchAnalysisInput
{
public:
    // Builder side: sizes the detector and the rings for the rate (allocates when W grows).
    void prepare (double sampleRate);

    // Rings, counters and results to zero.
    void reset() noexcept;

    // One sample of (left + right): detects first when a hop is due (on the window before this
    // sample), then writes the sample. Returns whether a detection ran.
    bool push (float leftPlusRight, float absoluteThreshold, float minimumHz, float maximumHz) noexcept;

    static int windowSizeFor (double sampleRate) noexcept;

    double getSampleRate() const noexcept { return sampleRate; }
    int getWindowSize() const noexcept { return windowSize; }
    int getHopSize() const noexcept { return hopSize; }

    float frequency = 0.0f; // Hz, 0 until a pitch in range was found
    float clarity = 0.0f;   // of the last detection, 0 .. 1

    static constexpr float relativeThreshold = 0.8f;

private:
    PitchDetector detector;
    std::vector<float> signal, squares;
    double sampleRate = 0.0;
    std::int32_t windowSize = 0, hopSize = 0, writeIndex = 0, hopCounter = 0;
};
} // namespace tarvex
