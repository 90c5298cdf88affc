#include "WavFileOutput.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace quorvane::tools
{
juce::int64 WavFileOutput::fileBytes (int numChannels, juce::int64 numSamples)
{
    // The framework's float header is about a hundred bytes; this leaves room to spare.
    constexpr juce::int64 headerBytes = 1024;
    return headerBytes + numSamples * numChannels * (juce::int64) sizeof (float);
}

std::unique_ptr<WavFileOutput> WavFileOutput::create (const juce::File& target, double sampleRate, int numChannels, juce::int64 numSamples,
                                                      juce::String& error)
{
    auto replacement = FileReplacement::create (target, numSamples > 0 ? fileBytes (numChannels, numSamples) : 0, error);
    if (replacement == nullptr)
        return nullptr;

    std::unique_ptr<WavFileOutput> output (new WavFileOutput (std::move (replacement)));
    auto fileStream = output->replacement->createStream();
    juce::WavAudioFormat wav;
    auto* stream = fileStream.get();
    output->writer.reset (wav.createWriterFor (stream, sampleRate, (unsigned int) numChannels, 32, {}, 0));
    if (output->writer == nullptr)
    {
        error = "cannot write " + target.getFullPathName() + " as a WAV file at " + juce::String (sampleRate) + " Hz";
        return nullptr;
    }
    fileStream.release(); // the writer owns it now
    output->stream = stream;
    return output;
}

WavFileOutput::~WavFileOutput()
{
    writer.reset(); // lets go of the new file before its replacement removes it
}

bool WavFileOutput::write (const juce::AudioBuffer<float>& audio, int startSample, int numSamples)
{
    failed = failed || ! writer->writeFromAudioSampleBuffer (audio, startSample, numSamples) || stream->failed();
    return ! failed;
}

bool WavFileOutput::finish (juce::String& error)
{
    // The writer completes the header on flush.
    if (! failed)
    {
        writer->flush();
        stream->flush();
        failed = stream->failed();
    }
    auto why = stream->getError();
    writer.reset();

    failed = failed || ! replacement->commit (why);
    if (failed)
    {
        error = "cannot write " + replacement->getTarget().getFullPathName() + ": " + (why.isNotEmpty() ? why : juce::String ("not all of it could be written"))
              + " (any earlier file there is left as it was)";
        return false;
    }
    return true;
}
} // namespace quorvane::tools
