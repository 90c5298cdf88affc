/*
 * Reads whole audio files into one buffer through AudioFileInput, and writes whole buffers through
 * WavFileOutput. Reading refuses a stated length over an int. The buffer then grows by doubling up
 * to that length, so a file cut short ends with a buffer trimmed to the audio it holds.
 */
#include "AudioFiles.h"

#include "AudioFileInput.h"
#include "WavFileOutput.h"

#include <limits>

namespace quorvane::tools
{
std::optional<juce::AudioBuffer<float>> readAudioFile (const juce::File& file, double& sampleRate)
{
    juce::String error;
    // This form finds the file by its full path and drops the reason for any failure.
    return readAudioFile (FoundFile::find (file.getFullPathName(), FileOptionKind::file), sampleRate, error);
}

std::optional<juce::AudioBuffer<float>> readAudioFile (const FoundFile& file, double& sampleRate, juce::String& error)
{
    const auto input = AudioFileInput::open (file, error);
    if (input == nullptr)
        return std::nullopt;
    if (input->getLength() > std::numeric_limits<int>::max())
    {
        error = file.getName() + " is too long to be read whole";
        return std::nullopt;
    }

    // Grown as the audio comes, not sized from the stated length: a header may claim far more.
    const auto stated = (int) input->getLength();
    juce::AudioBuffer<float> audio (input->getNumChannels(), std::min (stated, 65536));
    for (int length = 0;;)
    {
        const auto wanted = audio.getNumSamples() - length;
        length += input->read (audio, length, wanted);
        // A short read means the audio has ended, and reaching the stated length means it is
        // whole; either case trims the buffer. For example, with a stated length of 200000: 65536
        // are read, the buffer grows to 131072 and is filled, then grows to min(262144, 200000) =
        // 200000 and is filled whole.
        if (length < audio.getNumSamples() || length == stated)
        {
            audio.setSize (audio.getNumChannels(), length, true, false, true);
            break;
        }
        audio.setSize (audio.getNumChannels(), (int) std::min<juce::int64> (2 * (juce::int64) length, stated), true, false, true);
    }
    sampleRate = input->getSampleRate();
    return audio;
}

bool writeWavFile (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    juce::String error;
    const auto output = WavFileOutput::create (OutputPath (file), sampleRate, audio.getNumChannels(), audio.getNumSamples(), error);
    // finish runs only once the write has succeeded, and its reason in error is not passed on.
    return output != nullptr && output->write (audio, 0, audio.getNumSamples()) && output->finish (error);
}
} // namespace quorvane::tools
