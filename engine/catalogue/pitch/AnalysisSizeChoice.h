#pragma once

#include "datamodel/DataModelInt.h"

#include <memory>

namespace tarvex
{
// The "ffts" choice shared by the analysing pitch types: 0 "Snappy" (24 ms), anything else
// "Smooth" (48 ms). It waits for silence and reports on the latency channel, since the reported
// latency follows it.
struct AnalysisSizeChoice
{
    static std::unique_ptr<DataModelInt> create();

    static juce::String toText (int value) { return value == 0 ? "Snappy" : "Smooth"; }

    // From the live (uncommitted) value, so a new choice is reported before it is committed.
    static int liveSize (const DataModelInt& value) { return value.getLiveValue() == 0 ? 0 : 1; }
    static double latencyMs (const DataModelInt& value) { return latencyMsFor (liveSize (value)); }
    static double reportedLatencySamples (const DataModelInt& value, double sampleRate);

    // For the runtime units, of the committed value (0 or anything else, as above).
    static double latencyMsFor (int size) noexcept { return size == 0 ? 24.0 : 48.0; }

    // The frame (the grain or the transform's block) at a rate: 1024 or 2048 samples at 48 kHz,
    // scaled with the rate, truncated and raised to a power of two.
    static int frameLengthFor (int size, double rate) noexcept;

    // The samples every path lags: the fixed time, or the frame where that is longer.
    static int latencySamplesFor (int size, double rate) noexcept;
};
} // namespace tarvex
