#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <vector>

namespace quorvane::tools
{
// A file a render reads, and what it reads it as ("the input", "the document").
struct FileRead
{
    juce::File file;
    const char* role;
};

// Why target may not be written as a render's output, or empty when it may: it must be a regular
// file (or not exist yet) and none of the files the render reads, compared by identity (device and
// inode), so that another path to the same file is caught too.
juce::String outputTargetError (const juce::File& target, const std::vector<FileRead>& filesRead);

// A 32-bit float WAV file written block by block into a new file beside its target, which replaces
// the target only when finish() has written the whole file. Whatever fails before that (a full
// disk, a file-size limit, an abandoned render) leaves any earlier file at the target as it was,
// and the new file is removed. A target that is a symbolic link keeps its link: the file it points
// to is replaced.
class WavFileOutput
{
public:
    // Ready to write, or null with the reason in error.
    static std::unique_ptr<WavFileOutput> create (const juce::File& target, double sampleRate, int numChannels, juce::String& error);
    ~WavFileOutput();

    // Appends numSamples of audio's channels from startSample; false once a write has failed.
    bool write (const juce::AudioBuffer<float>& audio, int startSample, int numSamples);

    // Completes the file and puts it in the target's place; false with the reason in error.
    bool finish (juce::String& error);

private:
    WavFileOutput (const juce::File& target, const juce::File& temporary);

    const juce::File target;
    juce::TemporaryFile temporary;
    juce::FileOutputStream* stream = nullptr; // owned by the writer
    std::unique_ptr<juce::AudioFormatWriter> writer;
    bool failed = false;
};
} // namespace quorvane::tools
