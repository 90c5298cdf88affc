#pragma once

#include "FileReplacement.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace quorvane::tools
{
// A 32-bit float WAV file written block by block into a new file beside its target, which replaces
// the target only when finish() has written the whole file (see FileReplacement). Whatever fails
// before that (a full disk, a file-size limit, an abandoned render) leaves any earlier file at the
// target as it was, and the new file is removed.
class WavFileOutput
{
public:
    // Ready to write, or null with the reason in error. numSamples, when above 0, is how long the
    // file will be: a file system without room for it is refused before anything is written.
    static std::unique_ptr<WavFileOutput> create (const OutputPath& target, double sampleRate, int numChannels, juce::int64 numSamples,
                                                  juce::String& error);
    ~WavFileOutput();

    // Appends numSamples of audio's channels from startSample; false once a write has failed.
    bool write (const juce::AudioBuffer<float>& audio, int startSample, int numSamples);

    // Completes the file (its header and every sample written and flushed) without putting it in
    // the target's place yet, so that files written beside it can be completed before any of them
    // replaces what was there; false with the reason in error.
    bool complete (juce::String& error);

    // Puts the completed file in the target's place; false with the reason in error.
    bool commit (juce::String& error);

    // Both.
    bool finish (juce::String& error) { return complete (error) && commit (error); }

    // As the summary names it (see FileReplacement::describe).
    juce::String describe() const { return replacement->describe(); }

    // The bytes a file of this many samples takes: its header as the writer writes it, and the audio.
    static juce::int64 fileBytes (double sampleRate, int numChannels, juce::int64 numSamples);

private:
    static std::unique_ptr<juce::AudioFormatWriter> createWriter (juce::OutputStream* stream, double sampleRate, int numChannels);

    explicit WavFileOutput (std::unique_ptr<FileReplacement> r) : replacement (std::move (r)) {}

    std::unique_ptr<FileReplacement> replacement;
    FileDescriptorOutputStream* stream = nullptr; // owned by the writer
    std::unique_ptr<juce::AudioFormatWriter> writer;
    juce::String failureText (const juce::String& why) const;

    bool failed = false;
};
} // namespace quorvane::tools
