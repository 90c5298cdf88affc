#pragma once

#include "AudioInput.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>
#include <vector>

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

// A test signal made block by block for as long as it is planned: sample for sample what
// makeTestSignal makes at once. Noise differs between channels (one generator runs on through the
// channels one after the other); every other signal is the same on each.
class TestSignalInput final : public AudioInput
{
public:
    TestSignalInput (TestSignal signal, int numChannels, juce::int64 numSamples, double sampleRate, const SignalShape& shape = {});

    int getNumChannels() const override { return numChannels; }
    juce::int64 getLength() const override { return length; }
    int read (juce::AudioBuffer<float>& audio, int startSample, int numSamples) override;

private:
    const TestSignal signal;
    const int numChannels;
    const juce::int64 length;
    const double sampleRate, frequency;
    const float gain;
    std::vector<juce::Random> noise; // one per channel, each where the single generator would be
    juce::int64 position = 0;
};

// The whole signal at once.
juce::AudioBuffer<float> makeTestSignal (TestSignal signal, int numChannels, int numSamples, double sampleRate,
                                         const SignalShape& shape = {});
} // namespace quorvane::tools
