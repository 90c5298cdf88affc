#include "WavFileOutput.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace quorvane::tools
{
std::unique_ptr<juce::AudioFormatWriter> WavFileOutput::createWriter (juce::OutputStream* stream, double sampleRate, int numChannels)
{
    // 32-bit float; the writer owns the stream once made.
    return std::unique_ptr<juce::AudioFormatWriter> (juce::WavAudioFormat().createWriterFor (stream, sampleRate, (unsigned int) numChannels, 32, {}, 0));
}

juce::int64 WavFileOutput::fileBytes (double sampleRate, int numChannels, juce::int64 numSamples)
{
    // The header is what the writer puts first, measured as it writes it; its size does not change
    // with the length (the framework keeps room to turn it into a header for files over 4 GB).
    auto memory = std::make_unique<juce::MemoryOutputStream>();
    auto* header = memory.get();
    juce::int64 headerBytes = 0;
    if (const auto writer = createWriter (header, sampleRate, numChannels))
    {
        memory.release(); // the writer's now
        headerBytes = (juce::int64) header->getDataSize();
    }
    const auto audioBytes = numSamples * numChannels * (juce::int64) sizeof (float);
    return headerBytes + audioBytes + (audioBytes & 1); // a chunk is padded to an even length
}

std::unique_ptr<WavFileOutput> WavFileOutput::create (const OutputPath& target, double sampleRate, int numChannels, juce::int64 numSamples,
                                                      juce::String& error)
{
    auto replacement = FileReplacement::create (target, numSamples > 0 ? fileBytes (sampleRate, numChannels, numSamples) : 0, error);
    if (replacement == nullptr)
        return nullptr;

    std::unique_ptr<WavFileOutput> output (new WavFileOutput (std::move (replacement)));
    auto fileStream = output->replacement->createStream();
    auto* stream = fileStream.get();
    output->writer = createWriter (stream, sampleRate, numChannels);
    if (output->writer == nullptr)
    {
        error = "cannot write " + target.getName() + " as a WAV file at " + juce::String (sampleRate) + " Hz";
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

bool WavFileOutput::complete (juce::String& error)
{
    if (writer == nullptr) // completed already
        return ! failed;

    // The writer completes the header on flush.
    if (! failed)
    {
        writer->flush();
        stream->flush();
        failed = stream->failed();
    }
    const auto why = stream->getError();
    writer.reset();

    if (failed)
        error = failureText (why);
    return ! failed;
}

bool WavFileOutput::commit (juce::String& error)
{
    juce::String why;
    if (! complete (error))
        return false;
    failed = ! replacement->commit (why);
    if (failed)
        error = failureText (why);
    return ! failed;
}

juce::String WavFileOutput::failureText (const juce::String& why) const
{
    return "cannot write " + replacement->getPath().getName() + ": " + (why.isNotEmpty() ? why : juce::String ("not all of it could be written"))
         + (replacement->replacesAFile() ? " (any earlier file there is left as it was)" : " (none of it is left behind)");
}
} // namespace quorvane::tools
