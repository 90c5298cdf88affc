#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace quorvane
{
// A plug-in whose latency changes on its own threads (the engine's reports on the message thread,
// restores on a host's) while a host reads it on any of its own: the framework's latency field is
// a plain int, so such a plug-in keeps what hosts read where any thread may read it.
class GuardedLatency
{
public:
    // The latency the host is told of; on any thread, never waiting (a writer may be telling the
    // host of a change meanwhile).
    virtual int reportedLatency() const = 0;

protected:
    ~GuardedLatency() = default;
};

// What a format wrapper reads for a host: the guarded latency where the plug-in has one.
inline int latencyOf (const juce::AudioProcessor& processor)
{
    if (const auto* guarded = dynamic_cast<const GuardedLatency*> (&processor))
        return guarded->reportedLatency();

    return processor.getLatencySamples();
}
} // namespace quorvane
