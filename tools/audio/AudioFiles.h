#pragma once

#include "FoundFile.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <optional>

namespace quorvane::tools
{
// Whole files at once, for short audio (the tests' fixtures, the side-by-side benchmark's loop);
// the render hosts stream theirs (AudioFileInput, WavFileOutput).

// Reads a whole audio file as AudioFileInput does (its checks, its end where the audio ends); the
// rate comes back in sampleRate (left alone on failure).
std::optional<juce::AudioBuffer<float>> readAudioFile (const juce::File& file, double& sampleRate);

// The same for a file found, with the reason in error when it cannot be read.
std::optional<juce::AudioBuffer<float>> readAudioFile (const FoundFile& file, double& sampleRate, juce::String& error);

// Writes 32-bit float WAV, replacing the file only once it is written whole.
bool writeWavFile (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate);
} // namespace quorvane::tools
