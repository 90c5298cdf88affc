#pragma once

#include "support/MessagePump.h"
#include "support/TestFolder.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvex::test
{
// Small audio files made by the tests themselves: 16-bit PCM WAV bytes, optionally with a sampler
// chunk holding one loop, and a temporary folder to write them into.
struct WavSpec
{
    int numChannels = 1;
    int numFrames = 100;
    int sampleRate = 48000;
    std::function<float (int channel, int frame)> sample = [] (int, int frame) { return (float) (frame % 100) / 128.0f; };
    int loopType = -1; // >= 0 adds a sampler chunk with one loop of this file type
};

inline juce::MemoryBlock makeWav (const WavSpec& format)
{
    juce::MemoryOutputStream out;
    const int blockAlign = format.numChannels * 2;
    const int dataBytes = format.numFrames * blockAlign;
    const int smplBytes = format.loopType >= 0 ? 36 + 24 : 0;

    out.write ("RIFF", 4);
    out.writeInt (4 + 24 + (smplBytes > 0 ? 8 + smplBytes : 0) + 8 + dataBytes);
    out.write ("WAVE", 4);
    out.write ("fmt ", 4);
    out.writeInt (16);
    out.writeShort (1);
    out.writeShort ((short) format.numChannels);
    out.writeInt (format.sampleRate);
    out.writeInt (format.sampleRate * blockAlign);
    out.writeShort ((short) blockAlign);
    out.writeShort (16);

    if (smplBytes > 0)
    {
        out.write ("smpl", 4);
        out.writeInt (smplBytes);
        for (const int v : { 0, 0, 0, 60, 0, 0, 0, 1, 0 }) // ..., unity note 60, ..., one loop, no extra data
            out.writeInt (v);
        for (const int v : { 0, format.loopType, 10, 50, 0, 0 }) // id, type, start, end, fraction, play count
            out.writeInt (v);
    }

    out.write ("data", 4);
    out.writeInt (dataBytes);
    for (int i = 0; i < format.numFrames; ++i)
        for (int ch = 0; ch < format.numChannels; ++ch)
            out.writeShort ((short) juce::roundToInt (juce::jlimit (-1.0f, 1.0f, format.sample (ch, i)) * 32767.0f));

    return out.getMemoryBlock();
}

// A folder under the system's temporary folder, deleted with its files at the end of the test.
struct TemporaryFolder
{
    TemporaryFolder() { folder.createDirectory(); }
    ~TemporaryFolder() { folder.deleteRecursively(); }

    juce::File write (const juce::String& name, const juce::MemoryBlock& bytes) const
    {
        const auto file = folder.getChildFile (name);
        file.replaceWithData (bytes.getData(), bytes.getSize());
        return file;
    }

    juce::String path (const juce::String& name) const { return folder.getChildFile (name).getFullPathName(); }

    const juce::File folder = uniqueTestFolder ("tarvex-media-test");
};

// Edits of a file on disk as a user's tools make them: written over in place, its modification
// time set, or both with its size and modification time as they were, as a copy that keeps times
// (`cp -p`, `rsync -t`) does, which only the change time tells. That moves on with the system's
// clock, whose ticks may be coarse: the file is written again until it has.
inline void writeInPlace (const juce::File& file, const juce::MemoryBlock& bytes)
{
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    ASSERT_GE (fd, 0);
    EXPECT_EQ (::write (fd, bytes.getData(), bytes.getSize()), (ssize_t) bytes.getSize());
    ::close (fd);
}

inline void setModified (const juce::File& file, time_t seconds)
{
    const timespec times[2] { { seconds, 0 }, { seconds, 0 } };
    EXPECT_EQ (::utimensat (AT_FDCWD, file.getFullPathName().toRawUTF8(), times, 0), 0);
}

inline void writeKeepingSizeAndTime (const juce::File& file, const juce::MemoryBlock& bytes)
{
    const auto path = file.getFullPathName();
    struct stat before {}, after {};
    ASSERT_EQ (::stat (path.toRawUTF8(), &before), 0);
    EXPECT_TRUE (quorvane::test::waitUntil ([&]
    {
        writeInPlace (file, bytes);
        const timespec times[2] { before.st_atim, before.st_mtim };
        return ::utimensat (AT_FDCWD, path.toRawUTF8(), times, 0) == 0 && ::stat (path.toRawUTF8(), &after) == 0
            && (after.st_ctim.tv_sec != before.st_ctim.tv_sec || after.st_ctim.tv_nsec != before.st_ctim.tv_nsec);
    }));
    EXPECT_EQ (after.st_size, before.st_size);
    EXPECT_EQ (after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ (after.st_mtim.tv_sec, before.st_mtim.tv_sec);
}
} // namespace tarvex::test
