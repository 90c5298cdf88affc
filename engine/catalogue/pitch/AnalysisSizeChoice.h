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
    static double latencyMs (const DataModelInt& value) { return liveSize (value) == 0 ? 24.0 : 48.0; }

    static double latencySeconds (int committedValue) noexcept { return committedValue == 0 ? 0.024 : 0.048; }
};
} // namespace tarvex
