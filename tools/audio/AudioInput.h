#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace quorvane::tools
{
// How the hosts tell of a file that holds less than the length its header states ("ends 100
// samples before the 480 its header states", or "holds none of the 480 samples its header
// states"): the render hosts of their inputs, tarvex_render of the files its devices play.
inline juce::String shortfallText (juce::int64 missingSamples, juce::int64 statedSamples)
{
    if (missingSamples >= statedSamples)
        return "holds none of the " + juce::String (statedSamples) + " samples its header states";
    return "ends " + juce::String (missingSamples) + " samples before the " + juce::String (statedSamples) + " its header states";
}

// Audio that a render reads block by block: a file, a generated signal, or a buffer in memory.
class AudioInput
{
public:
    virtual ~AudioInput() = default;

    virtual int getNumChannels() const = 0;

    // How many samples it is expected to hold: a file's stated length, a signal's planned one.
    virtual juce::int64 getLength() const = 0;

    // Reads its next samples into audio's first getNumChannels() channels from startSample: up to
    // numSamples, fewer only where it ends. Returns how many were read.
    virtual int read (juce::AudioBuffer<float>& audio, int startSample, int numSamples) = 0;

    // How many of its expected samples it turned out not to hold (a file cut short), once read to
    // its end; and what to call it then.
    virtual juce::int64 getMissingSamples() const { return 0; }
    virtual juce::String getName() const { return "the input"; }

    // The most samples it can give, as far as is known so far (a file's size bounds what it holds).
    juce::int64 getLengthAtMost() const { return getLength() - getMissingSamples(); }
};

// A buffer in memory read as an input.
class BufferInput final : public AudioInput
{
public:
    explicit BufferInput (const juce::AudioBuffer<float>& audioToRead) : audio (audioToRead) {}

    int getNumChannels() const override { return audio.getNumChannels(); }
    juce::int64 getLength() const override { return audio.getNumSamples(); }

    int read (juce::AudioBuffer<float>& destination, int startSample, int numSamples) override
    {
        const auto count = (int) std::min<juce::int64> (numSamples, audio.getNumSamples() - position);
        for (int channel = 0; channel < audio.getNumChannels(); ++channel)
            destination.copyFrom (channel, startSample, audio, channel, (int) position, count);
        position += count;
        return count;
    }

private:
    const juce::AudioBuffer<float>& audio;
    juce::int64 position = 0;
};
} // namespace quorvane::tools
