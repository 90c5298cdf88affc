#include "AudioFileInput.h"

#include "runtime/media/RewrittenHeaderStream.h"
#include "runtime/media/SampleFileReader.h"
#include "runtime/media/ShortfallCountingStream.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <optional>

namespace quorvane::tools
{
namespace
{
    // A FLAC file's STREAMINFO block comes first: "fLaC", the block header, then the block, whose
    // bytes 10..17 hold (among others) the 36-bit count of samples per channel.
    constexpr int flacHeaderBytes = 26;
    constexpr int flacLengthByte = 21; // its low four bits start the count

    std::optional<juce::int64> statedFlacLength (juce::InputStream& stream)
    {
        juce::uint8 header[flacHeaderBytes] {};
        const auto read = stream.read (header, flacHeaderBytes);
        stream.setPosition (0);
        if (read != flacHeaderBytes || std::memcmp (header, "fLaC", 4) != 0 || (header[4] & 0x7f) != 0)
            return std::nullopt;

        juce::int64 length = header[flacLengthByte] & 0x0f;
        for (int i = flacLengthByte + 1; i < flacHeaderBytes; ++i)
            length = (length << 8) | header[i];
        return length;
    }

    // The checks on a reader's claims, each naming its header field; empty when it may be read.
    juce::String claimError (const juce::AudioFormatReader& reader)
    {
        const bool isUncompressed = reader.getFormatName() == "WAV file" || reader.getFormatName() == "AIFF file";
        const auto bits = reader.bitsPerSample;
        if (reader.numChannels < 1 || reader.numChannels > 2)
            return "its header's channel count, " + juce::String (reader.numChannels) + ", is not 1 or 2 (mono or stereo)";
        if (! (reader.sampleRate > 0.0 && reader.sampleRate <= AudioFileInput::highestFileRate))
            return "its header's sample rate, " + juce::String (reader.sampleRate) + " Hz, is outside 0 to "
                 + juce::String (AudioFileInput::highestFileRate) + " Hz";
        const bool bitsOk = isUncompressed ? (bits == 8 || bits == 16 || bits == 24 || bits == 32) : (bits >= 1 && bits <= 32);
        if (! bitsOk)
            return "its header's sample size, " + juce::String (bits) + " bits, is not one it can read";
        if (reader.lengthInSamples <= 0)
            return "its header's length is " + juce::String (reader.lengthInSamples) + " samples: it holds no audio";
        return {};
    }
} // namespace

AudioFileInput::AudioFileInput (const FoundFile& file, std::unique_ptr<juce::AudioFormatReader> r, juce::int64 stated)
    : name (file.getFileName()),
      reader (std::move (r)),
      shortfallStream (dynamic_cast<tarvex::ShortfallCountingStream*> (reader->input)),
      statedLength (stated),
      // A header may state more than the file holds: no more frames than its bytes can come from it.
      availableLength (tarvex::SampleFileManager::framesHeldAtMost (*reader)),
      bytesPerFrame (shortfallStream != nullptr ? tarvex::SampleFileManager::fixedFrameBytes (*reader) : 0)
{
}

AudioFileInput::~AudioFileInput() = default;

std::unique_ptr<AudioFileInput> AudioFileInput::open (const juce::File& file, juce::String& error)
{
    return open (FoundFile::find (file.getFullPathName(), FileOptionKind::file), error);
}

std::unique_ptr<AudioFileInput> AudioFileInput::open (const FoundFile& file, juce::String& error)
{
    const auto cannot = [&] (const juce::String& why) -> std::unique_ptr<AudioFileInput>
    {
        error = "cannot read the audio file " + file.getName() + (why.isEmpty() ? juce::String() : ": " + why);
        return nullptr;
    };

    // A FIFO or a device would hold the open (or the reads) until a writer comes: found, it is none.
    if (file.getProblem() != FoundFile::Problem::none)
        return cannot (file.getReason());

    std::unique_ptr<juce::InputStream> fileStream = file.createInputStream();
    if (fileStream == nullptr)
        return cannot (std::strerror (errno));

    // A FLAC file's stated length is not trusted: its reader counts the samples it really holds.
    const auto flacLength = statedFlacLength (*fileStream);
    if (flacLength.has_value())
        fileStream = std::make_unique<tarvex::RewrittenHeaderStream> (std::move (fileStream), flacLengthByte, flacHeaderBytes, [] (juce::int64 position, juce::uint8 byte)
                                                                      { return (juce::uint8) (position == flacLengthByte ? byte & 0xf0 : 0); });

    // The engine's own checks run first: they refuse what the framework's readers mishandle
    // (chunks claiming more than the file holds, more than two channels, unreadable texts).
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    tarvex::SampleFileManager::RwavPoints points;
    juce::int64 dataOffset = 0;
    int state = tarvex::SampleFileManager::queued;
    auto reader = tarvex::SampleFileManager::createSampleReader (formats, std::move (fileStream), false, points, dataOffset, state,
                                                                 tarvex::SampleFileManager::UnsizedWavData::none);
    if (state == tarvex::SampleFileManager::tooManyChannels)
        return cannot ("its header's channel count is above 2 (mono or stereo only)");
    if (reader == nullptr)
        return cannot ("not a WAV, AIFF, FLAC or Ogg Vorbis file, or its chunks claim more than it holds");

    const auto counted = reader->lengthInSamples;
    const auto stated = flacLength.value_or (0) > counted ? *flacLength : counted;
    if (counted <= 0 && stated > 0)
        return cannot ("it " + shortfallText (stated, stated));
    if (const auto why = claimError (*reader); why.isNotEmpty())
        return cannot (why);

    return std::unique_ptr<AudioFileInput> (new AudioFileInput (file, std::move (reader), stated));
}

int AudioFileInput::getNumChannels() const
{
    return (int) reader->numChannels;
}

double AudioFileInput::getSampleRate() const
{
    return reader->sampleRate;
}

int AudioFileInput::read (juce::AudioBuffer<float>& audio, int startSample, int numSamples)
{
    const auto count = (int) std::min<juce::int64> (numSamples, availableLength - position);
    if (count <= 0)
        return 0;

    float* channels[2] {};
    for (int channel = 0; channel < getNumChannels(); ++channel)
        channels[channel] = audio.getWritePointer (channel, startSample);

    if (shortfallStream != nullptr)
        shortfallStream->resetShortfall();
    reader->read (channels, getNumChannels(), position, count);

    // The uncompressed readers fill what the file lacks with silence: the bytes asked for beyond
    // its end say how many frames that was.
    auto got = count;
    if (const auto lacking = shortfallStream != nullptr ? tarvex::ShortfallCountingStream::framesLacking (shortfallStream->getShortfall(), bytesPerFrame) : 0;
        lacking > 0)
    {
        got = (int) std::max<juce::int64> (0, count - lacking);
        availableLength = position + got;
    }
    position += got;
    return got;
}
} // namespace quorvane::tools
