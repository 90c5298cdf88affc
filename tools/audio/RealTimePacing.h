#pragma once

#include <juce_core/juce_core.h>

namespace quorvane::tools
{
// Lets this thread's message loop run for a while, when this is the message thread: there a
// hosted plug-in or engine delivers its reports (latency) and releases what it retired, as on a
// host's message thread. False, at once, on any other thread.
bool runMessageLoop (int milliseconds);

// A real-time render's blocks at the pace of the audio, as a live host's audio callback comes:
// each block once its first sample is due, counted from the pacing's start; meanwhile the message
// loop runs, as a host's message thread runs beside its audio thread.
class RealTimePacing
{
public:
    explicit RealTimePacing (double sampleRate);

    // Returns once the sample firstSample of the render is due.
    void waitUntilDue (juce::int64 firstSample) const;

private:
    const double sampleRate;
    const double startedMs;
};
} // namespace quorvane::tools
