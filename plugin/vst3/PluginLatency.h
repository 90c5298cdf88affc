#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace quorvane
{
// The latency the plug-in has told its host, as the VST3 wrapper reads it for the host on any
// thread and compares it as the plug-in tells of a change: the plug-in's own record of what it
// told (ToldLatency), never the framework's latency field, a plain int that the plug-in writes on
// the threads that decide it. The module makes no other plug-in.
int toldLatencyOf (const juce::AudioProcessor& plugin);

// The host set up processing at this rate (setupProcessing, which prepares the plug-in only when
// the host activates it; one made while active counts from the deactivation): hosts read the
// latency between the two, and are told the one the plug-in will have at that rate.
void tellRateSetUp (juce::AudioProcessor& plugin, double sampleRate);
} // namespace quorvane
