#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace quorvane
{
// The latency the plug-in has told its host, as the VST3 wrapper reads it for the host on any
// thread and compares it as the plug-in tells of a change: the plug-in's own record of what it
// told (ToldLatency), never the framework's latency field, a plain int that the plug-in writes on
// the threads that decide it. The module makes no other plug-in.
int toldLatencyOf (const juce::AudioProcessor& plugin);
} // namespace quorvane
