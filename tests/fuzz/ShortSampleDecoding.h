#pragma once

// The sample loader's reading path on bytes in memory (a ".rwav" when they start with its header):
// the header's claims are checked in full, but decoding stops after maxFrames so that a header
// claiming a long file costs a fuzz run no more than a short one.

#include "runtime/media/SampleFileReader.h"

#include <cstdlib>
#include <cstring>
#include <optional>

namespace quorvane::fuzz
{
struct ShortSample
{
    tarvex::SampleFileManager::SampleProperties properties; // length cut to what was decoded
    tarvex::AlignedAudioBuffer audio;
};

// The framework's AIFF reader adds four metadata entries per cue point or note that a MARK or COMT
// chunk claims (up to 65535), whatever the bytes hold: bounded, but seconds per input under the
// sanitizers. Inputs claiming more than their remaining bytes could hold are left out to keep the
// fuzzer's pace; claims that fit are still read.
inline bool claimsMoreAiffEntriesThanItHolds (const std::uint8_t* data, std::size_t size)
{
    constexpr std::size_t smallestEntryBytes = 8;
    for (const auto* tag : { "MARK", "COMT" })
    {
        for (std::size_t at = 0; at + 10 <= size; ++at)
        {
            if (std::memcmp (data + at, tag, 4) != 0)
                continue;
            const std::size_t count = (std::size_t (data[at + 8]) << 8) | data[at + 9];
            if (count * smallestEntryBytes > size - at - 10)
                return true;
        }
    }
    return false;
}

inline std::optional<ShortSample> decodeShortSample (const std::uint8_t* data, std::size_t size, int maxFrames)
{
    if (claimsMoreAiffEntriesThanItHolds (data, size))
        return std::nullopt;

    namespace files = tarvex::SampleFileManager;

    static struct Formats
    {
        Formats() { manager.registerBasicFormats(); }
        juce::AudioFormatManager manager;
    } formats;

    const bool isRwav = size >= 4 && std::memcmp (data, "RWAV", 4) == 0;
    files::RwavPoints points;
    juce::int64 dataOffset = 0;
    int state = files::created;
    auto reader = files::createSampleReader (formats.manager, std::make_unique<juce::MemoryInputStream> (data, size, false),
                                             isRwav, points, dataOffset, state);
    if (reader == nullptr)
        return std::nullopt;

    ShortSample sample;
    if (files::examineReader (*reader, sample.properties) != files::queued)
        return std::nullopt;

    // What the loader goes on to allocate and decode must be a sound, bounded request.
    if (sample.properties.length < 1 || sample.properties.length > files::maxSampleFrames
        || sample.properties.numChannels < 1 || sample.properties.numChannels > 2)
        std::abort();

    sample.properties.length = std::min (sample.properties.length, maxFrames);
    juce::int64 missingFrames = 0;
    files::decodeSample (*reader, sample.properties, sample.audio, [] (float) { return true; }, missingFrames);
    return sample;
}
} // namespace quorvane::fuzz
