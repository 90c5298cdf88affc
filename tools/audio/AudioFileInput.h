#pragma once

#include "AudioInput.h"
#include "FoundFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace tarvex
{
class ShortfallCountingStream;
}

namespace quorvane::tools
{
// An audio file read block by block, so that memory does not grow with its length. Its header is
// checked before anything is sized from it, and its claims before they are used: mono or stereo, a
// rate above 0 Hz and up to highestFileRate, a sample size the readers take, some audio. A file cut
// short inside its audio ends where its audio ends; getMissingSamples() then says how much of its
// stated length it lacks.
class AudioFileInput final : public AudioInput
{
public:
    static constexpr double highestFileRate = 768000.0;

    // The file found, opened, or null with the reason in error, naming the file as it was named and
    // the header field at fault.
    static std::unique_ptr<AudioFileInput> open (const FoundFile& file, juce::String& error);
    static std::unique_ptr<AudioFileInput> open (const juce::File& file, juce::String& error); // found by its full path
    ~AudioFileInput() override;

    int getNumChannels() const override;
    double getSampleRate() const;
    juce::int64 getLength() const override { return statedLength; }
    int read (juce::AudioBuffer<float>& audio, int startSample, int numSamples) override;

    // How many samples of its stated length the file does not hold, once reading has reached its
    // end (before that, only what was known on opening).
    juce::int64 getMissingSamples() const override { return statedLength - availableLength; }
    juce::String getName() const override { return name; }

private:
    AudioFileInput (const FoundFile&, std::unique_ptr<juce::AudioFormatReader>, juce::int64 statedLength);

    const juce::String name;
    std::unique_ptr<juce::AudioFormatReader> reader;
    tarvex::ShortfallCountingStream* const shortfallStream; // the reader's input
    juce::int64 statedLength, availableLength, position = 0;
    const int bytesPerFrame; // for the uncompressed formats, whose short reads show where the file ends
};
} // namespace quorvane::tools
