#pragma once

#include "support/TestFolder.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>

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
} // namespace tarvex::test
