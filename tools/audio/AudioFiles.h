#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <optional>

namespace quorvane::tools
{
// Reads a whole audio file in any format the framework's basic readers take; the rate comes back
// in sampleRate (left alone on failure).
std::optional<juce::AudioBuffer<float>> readAudioFile (const juce::File& file, double& sampleRate);

// Writes 32-bit float WAV, replacing the file.
bool writeWavFile (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate);
} // namespace quorvane::tools
