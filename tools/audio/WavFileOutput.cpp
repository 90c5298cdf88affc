#include "WavFileOutput.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace quorvane::tools
{
std::unique_ptr<WavFileOutput> WavFileOutput::create (const juce::File& requested, double sampleRate, int numChannels, juce::String& error)
{
    std::unique_ptr<WavFileOutput> output (new WavFileOutput (requested));
    auto fileStream = std::make_unique<juce::FileOutputStream> (output->replacement.getFile());
    if (! fileStream->openedOk())
    {
        error = "cannot write " + requested.getFullPathName() + ": " + fileStream->getStatus().getErrorMessage();
        return nullptr;
    }

    juce::WavAudioFormat wav;
    auto* stream = fileStream.get();
    output->writer.reset (wav.createWriterFor (stream, sampleRate, (unsigned int) numChannels, 32, {}, 0));
    if (output->writer == nullptr)
    {
        error = "cannot write " + requested.getFullPathName() + " as a WAV file at " + juce::String (sampleRate) + " Hz";
        return nullptr;
    }
    fileStream.release(); // the writer owns it now
    output->stream = stream;
    return output;
}

WavFileOutput::~WavFileOutput()
{
    writer.reset(); // closes the new file before the temporary file's owner deletes it
}

bool WavFileOutput::write (const juce::AudioBuffer<float>& audio, int startSample, int numSamples)
{
    failed = failed || ! writer->writeFromAudioSampleBuffer (audio, startSample, numSamples) || stream->getStatus().failed();
    return ! failed;
}

bool WavFileOutput::finish (juce::String& error)
{
    // The writer completes the header on flush; the stream's flush writes through to the disk.
    if (! failed)
    {
        writer->flush();
        stream->flush();
        failed = stream->getStatus().failed();
    }
    auto why = stream->getStatus().getErrorMessage();
    writer.reset();

    failed = failed || ! replacement.commit (why);
    if (failed)
    {
        error = "cannot write " + replacement.getTarget().getFullPathName() + ": " + (why.isNotEmpty() ? why : juce::String ("not all of it could be written"))
              + " (any earlier file there is left as it was)";
        return false;
    }
    return true;
}
} // namespace quorvane::tools
