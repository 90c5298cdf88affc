#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

namespace quorvane::tools
{
enum class TestSignal
{
    noise,   // white noise, fixed seed; the level is its RMS (default -12 dBFS)
    sine,    // the level is its peak (default 1 kHz at -6 dBFS)
    impulse, // one sample at the start; the level is its height (default 0 dBFS)
    silence,
    sweep    // logarithmic from 20 Hz to the frequency (default 20 kHz, at most 0.45 x the rate); peak level (default -6 dBFS)
};

std::optional<TestSignal> testSignalFromName (const juce::String& name);

// What may be changed of a signal; each left empty takes the signal's default.
struct SignalShape
{
    std::optional<double> frequency;
    std::optional<double> levelDecibels;
};

// Noise differs between channels (one generator runs on); every other signal is the same on each.
juce::AudioBuffer<float> makeTestSignal (TestSignal signal, int numChannels, int numSamples, double sampleRate,
                                         const SignalShape& shape = {});
} // namespace quorvane::tools
