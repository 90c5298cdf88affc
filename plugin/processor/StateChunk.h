#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <optional>

namespace quorvane::StateChunk
{
// The saved state: the framework's binary XML form ("VC2!", the text's length as 32-bit
// little-endian, the XML text, a zero byte) of the host parameter set's tree, whose root carries
// "version" and "lts" (the latency last reported), with the private set's tree as the child
// "Internal". The engine document is not saved: it is always one of the modes, which the private
// "poperation" names.
inline constexpr int formatVersion = 2;      // older chunks kept the mode in the host "poperation"
inline constexpr int maximumLatency = 50000; // a restored "lts" is clamped to 0 .. this

void write (juce::AudioProcessorValueTreeState& hostParameters,
            juce::AudioProcessorValueTreeState& internalParameters,
            int latencySamples,
            juce::MemoryBlock& destination);

// Restores both parameter sets from a chunk and returns the latency it names (its "lts" clamped,
// or currentLatency when it has none). Data that is no readable chunk changes nothing and gives
// nothing. Values that are not finite numbers restore as the parameter's default. beforeRestoring
// is called once the chunk is found readable, just before the first parameter changes.
std::optional<int> read (const void* data,
                         int sizeInBytes,
                         juce::AudioProcessorValueTreeState& hostParameters,
                         juce::AudioProcessorValueTreeState& internalParameters,
                         int currentLatency,
                         const std::function<void()>& beforeRestoring = {});
} // namespace quorvane::StateChunk
