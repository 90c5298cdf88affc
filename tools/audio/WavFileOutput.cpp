#include "WavFileOutput.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

namespace quorvane::tools
{
namespace
{
    std::optional<struct stat> statusOf (const juce::File& file)
    {
        struct stat status {};
        if (::stat (file.getFullPathName().toRawUTF8(), &status) != 0)
            return std::nullopt;
        return status;
    }

    juce::String kindOf (mode_t mode)
    {
        if (S_ISDIR (mode)) return "a directory";
        if (S_ISCHR (mode) || S_ISBLK (mode)) return "a device";
        if (S_ISFIFO (mode)) return "a FIFO";
        if (S_ISSOCK (mode)) return "a socket";
        return "not a regular file";
    }

    // Where the file is written: a symbolic link's final target, so that the link stays.
    juce::File resolved (const juce::File& target)
    {
        auto file = target;
        for (int hops = 0; file.isSymbolicLink() && hops < 40; ++hops)
            file = file.getLinkedTarget();
        return file;
    }
} // namespace

juce::String outputTargetError (const juce::File& target, const std::vector<FileRead>& filesRead)
{
    const auto status = statusOf (target);
    if (! status)
        return {}; // a new file: its folder is tried when it is written

    if (! S_ISREG (status->st_mode))
        return target.getFullPathName() + " is " + kindOf (status->st_mode) + ": the output must be a regular file";

    for (const auto& [file, role] : filesRead)
        if (const auto read = statusOf (file); read && read->st_dev == status->st_dev && read->st_ino == status->st_ino)
            return target.getFullPathName() + " is " + role + " (" + file.getFullPathName() + "): the render would replace what it reads";
    return {};
}

WavFileOutput::WavFileOutput (const juce::File& t, const juce::File& temporaryFile)
    : target (t), temporary (temporaryFile, juce::TemporaryFile::useHiddenFile)
{
}

WavFileOutput::~WavFileOutput()
{
    writer.reset(); // closes the new file before the temporary file's owner deletes it
}

std::unique_ptr<WavFileOutput> WavFileOutput::create (const juce::File& requested, double sampleRate, int numChannels, juce::String& error)
{
    const auto target = resolved (requested);
    std::unique_ptr<WavFileOutput> output (new WavFileOutput (target, target));

    auto fileStream = std::make_unique<juce::FileOutputStream> (output->temporary.getFile());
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

    if (! failed && std::rename (temporary.getFile().getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
    {
        failed = true;
        why = std::strerror (errno);
    }
    if (failed)
    {
        error = "cannot write " + target.getFullPathName() + ": " + (why.isNotEmpty() ? why : juce::String ("not all of it could be written"))
              + " (any earlier file there is left as it was)";
        return false;
    }
    return true;
}
} // namespace quorvane::tools
