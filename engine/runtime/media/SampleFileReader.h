#pragma once

#include "units/dsp/AlignedAudioBuffer.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <utility>
#include <vector>

namespace tarvex::SampleFileManager
{
// What a sample entry can be: loaded, waiting, or why it failed. Codes from 3 on are failures.
enum SampleState : int
{
    created = 0,
    queued = 1,
    loaded = 2,
    fileMissing = 3,
    unreadable = 4,
    openFailed = 5,
    tooLong = 6,
    empty = 7,
    tooManyChannels = 8,
    outOfMemory = 9,  // the decoded audio could not be allocated
    readFailed = 10,  // a read of the file failed (a share that dropped): not the file's end
    unreachable = 11  // its name may not be followed to it (a folder on the way that may not be searched, too many links)
};

inline bool isFailure (int state) noexcept { return state >= fileMissing; }

// The longest accepted file, and a frame count no file may exceed whatever rate it claims: 60 s at
// 768 kHz, well inside int, so a header cannot make the loader allocate without bound.
inline constexpr double maxSampleSeconds = 60.0;
inline constexpr juce::int64 maxSampleFrames = 46080000;

// The sampler facts of a file, as its reader exposes them.
struct SampleProperties
{
    int length = 0;                // frames to decode: the stated length, or less when the file cannot hold it
    juce::int64 statedLength = 0;  // as its header states
    int numChannels = 0;
    double sampleRate = 44100.0;
    bool hasLoop = false;
    int loopStart = 0, loopEnd = 0;
    int loopType = 0; // 0 none or unknown, 1 forward, 2 backward, 3 alternating
    bool hasRootNote = false;
    float rootNote = 43.0f;
};

using RwavPoints = std::vector<std::pair<double, double>>;

// The engine's own header ahead of the audio of a ".rwav" file: "RWAV\0", version 1, a pair count,
// the pairs, "VAWR\0". Reads at most the header's own bytes (the texts five bytes each, at most
// 65535 pairs); on success points holds the pairs (kept as they are when the count matches) and
// dataOffset the stream position after the header.
bool readRwavHeader (juce::InputStream& stream, RwavPoints& points, juce::int64& dataOffset);

// Checks a reader's claims and reads its sampler metadata: queued when the file may be loaded,
// otherwise the failure. Nothing is allocated from the claimed length. A file that cannot hold
// the length its header states is taken for what it can hold (framesHeldAtMost), so that a file
// cut short, or a header claiming far more than there is, loads what there is.
int examineReader (const juce::AudioFormatReader& reader, SampleProperties& properties);

// The size of a frame of the uncompressed formats (WAV, AIFF), whose file size bounds what they
// hold; 0 for the others.
int fixedFrameBytes (const juce::AudioFormatReader& reader);

// The most frames a reader's file can hold: its stated length, bounded by the size of its stream
// for the uncompressed formats.
juce::int64 framesHeldAtMost (const juce::AudioFormatReader& reader);

// What a WAV data chunk that states no size (0: 4 GB wrapped round, or a size its writer did not
// know) holds, and one that the RIFF size leaves out (a claim past 4 GB wraps that size round to
// less than the chunks before the data): the audio after it, to the end of the file, as a media
// file loads what it holds; or nothing, as its header says, for a reader that takes headers at
// their word.
enum class UnsizedWavData
{
    toEndOfFile,
    none
};

// A reader for the stream (which it takes), past a ".rwav" header when isRwav; null with the
// failure in state (unreadable when no format reads it or the header is wrong). The reader reads
// through a ShortfallCountingStream (its input), which tells how much a file cut short lacked.
std::unique_ptr<juce::AudioFormatReader> createSampleReader (juce::AudioFormatManager& formats,
                                                             std::unique_ptr<juce::InputStream> stream,
                                                             bool isRwav, RwavPoints& points,
                                                             juce::int64& dataOffset, int& state,
                                                             UnsizedWavData unsizedData = UnsizedWavData::toEndOfFile);

// Decodes an examined reader into audio (numChannels x length), chunk by chunk; shouldStop is asked
// between chunks and progress told the share done. False when stopped early. missingFrames is how
// many frames of its stated length the file turned out not to hold (read as silence).
bool decodeSample (juce::AudioFormatReader& reader, const SampleProperties& properties,
                   AlignedAudioBuffer& audio, const std::function<bool (float)>& keepGoing, juce::int64& missingFrames);

// The peak overview: step = max(1, ceil(length / 512)); point g of a channel is the largest
// magnitude of frames g x step .. (g + 1) x step - 1; a last short group is left out. Mono and
// stereo only. Returns the step.
int buildSampleOverview (const juce::AudioBuffer<float>& audio, int length, juce::AudioBuffer<float>& overview);

// The whole reading path on a file held in memory: the entry point for fuzzing and for tests.
struct DecodedSample
{
    int state = created;
    SampleProperties properties;
    RwavPoints points;
    AlignedAudioBuffer audio;
    juce::int64 missingFrames = 0;
};

DecodedSample decodeSampleBytes (const void* data, size_t numBytes, bool isRwav);
} // namespace tarvex::SampleFileManager
