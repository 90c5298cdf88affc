#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>

namespace tarvex
{
// The latency of a unit whose processed path runs through a transform (or grains) that lags by a
// frame of N samples, while its type reports a fixed time (12, 24 or 48 ms) and its dry path is
// delayed to match. N is a power of two that grows with the rate in steps, so at engine rates from
// just above 48 to 85.3 kHz and from just above 96 to 170.7 kHz it is longer than that time and no
// path can come out as early: there both paths are delayed by N instead, and the type reports N.
struct TransformLatency
{
    // N for a transform of lengthAt48k samples at 48 kHz: the power of two at or above
    // round(lengthAt48k x rate / 48 kHz), at least 1.
    static int frameLength (int lengthAt48k, double engineRate) noexcept
    {
        return juce::nextPowerOfTwo (std::max (1, juce::roundToInt (lengthAt48k / 48000.0 * engineRate)));
    }

    // In engine samples, as the type reports it to the builder: the fixed time, or N where longer.
    static double reported (double fixedMs, double engineRate, int frameLag) noexcept
    {
        return std::max (fixedMs * 0.001 * engineRate, (double) frameLag);
    }

    // What both paths are delayed by: the fixed time in whole samples, a half going to the even
    // neighbour as the builder rounds the reported time, or N where longer.
    static int realised (double fixedMs, double engineRate, int frameLag) noexcept
    {
        return realised (juce::roundToInt (fixedMs * 0.001 * engineRate), frameLag);
    }

    // The same for a fixed time the caller has rounded to whole samples.
    static int realised (int fixedSamples, int frameLag) noexcept { return std::max (fixedSamples, frameLag); }
};
} // namespace tarvex
