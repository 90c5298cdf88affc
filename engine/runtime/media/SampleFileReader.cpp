#include "SampleFileReader.h"

#include "RewrittenHeaderStream.h"
#include "ShortfallCountingStream.h"
#include "datamodel/NumberText.h"
#include "datamodel/XmlTextCheck.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tarvex::SampleFileManager
{
namespace
{
    constexpr int maxRwavPairs = 65535;
    constexpr int decodeChunkFrames = 8192;
    constexpr unsigned int maxBitsPerSample = 64;

    // A five-byte text field: the four letters and a zero byte.
    bool readTag (juce::InputStream& stream, const char (&tag)[5])
    {
        char bytes[5] {};
        return stream.read (bytes, 5) == 5 && std::memcmp (bytes, tag, 5) == 0;
    }

    int metadataInt (const juce::StringPairArray& values, const char* key, const char* fallback)
    {
        return readInteger (values.getValue (key, fallback));
    }

    // A floating-point file may hold NaN or infinity, which would make everything that plays or
    // convolves with it non-finite from then on: such samples are read as silence.
    void silenceNonFinite (juce::AudioBuffer<float>& audio, int start, int count) noexcept
    {
        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        {
            auto* samples = audio.getWritePointer (ch, start);
            for (int i = 0; i < count; ++i)
                if (! std::isfinite (samples[i]))
                    samples[i] = 0.0f;
        }
    }

    bool tagIs (const char* bytes, const char* tag) { return std::memcmp (bytes, tag, 4) == 0; }

    // The framework's WAV reader hands these chunks' text, up to its first zero byte, to its XML
    // parser, which reads past the end after a stray UTF-8 lead byte and never returns from a
    // processing instruction inside an element.
    bool holdsParsableXmlText (juce::InputStream& stream, juce::int64 size)
    {
        juce::MemoryBlock body;
        if (stream.readIntoMemoryBlock (body, (ssize_t) size) != (size_t) size)
            return false;

        const std::string_view bytes (static_cast<const char*> (body.getData()), body.getSize());
        const auto text = bytes.substr (0, bytes.find ('\0'));
        return isValidUtf8WithoutZeros (text) && hasNoProcessingInstructionInElements (text);
    }

    // The framework's AIFF reader reads a "cate" chunk's tags (from 4 bytes into the chunk, to its
    // claimed end, or to the end of the file if it claims under 4 bytes) as text, testing up to
    // three bytes ahead and reading UTF-8 sequences up to a zero byte: it can read past the end of
    // that text unless its last byte is ASCII and no letter (the zero that pads real tags is).
    bool cateTextEndsSafely (juce::InputStream& stream, juce::int64 size, juce::int64 total)
    {
        const auto start = stream.getPosition() + 4;
        const auto count = size >= 4 ? std::min (size - 4, total - start) : total - start;
        if (count <= 0)
            return true;

        char last = 0;
        if (! stream.setPosition (start + count - 1) || stream.read (&last, 1) != 1)
            return false;

        const auto byte = (unsigned char) last;
        const bool letter = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
        return byte < 0x80 && ! letter;
    }

    // Where a WAV's "data" chunk is that its header hides from the framework's reader.
    struct HiddenWavData
    {
        juce::int64 unsizedAt = -1; // where the audio starts of a data chunk stating no size (0) but with bytes after it
        bool outsideRiff = false;   // a data chunk with bytes after it lies past the end the RIFF size states
    };

    // What the framework's WAV and AIFF readers must not be given: metadata chunks claiming more
    // bytes than the stream holds after them (the readers allocate, and walk, whatever size some
    // chunks claim: up to 4 GB for a file of a few bytes), and a WAV of more channels than a sample
    // may have (the WAV reader names channels past its speaker list by invalid values), and "cate"
    // tags the AIFF reader would read past. queued
    // when the stream may be handed over; the stream is left where it was. hidden tells where a
    // WAV's data chunk is that its header hides.
    int checkChunks (juce::InputStream& stream, HiddenWavData& hidden)
    {
        hidden = {};
        const auto start = stream.getPosition();
        const auto total = stream.getTotalLength();
        char header[12];
        if (total < 0 || stream.read (header, 12) != 12)
        {
            stream.setPosition (start);
            return queued;
        }

        const bool riff = tagIs (header, "RIFF") || tagIs (header, "RF64");
        const bool form = tagIs (header, "FORM");
        // Where the RIFF size says the file ends (an RF64 file states its sizes elsewhere).
        const auto riffEnd = tagIs (header, "RIFF") ? start + 8 + (juce::int64) juce::ByteOrder::littleEndianInt (header + 4) : total;
        bool dataSeen = false;
        int state = queued;

        for (char chunk[8]; (riff || form) && state == queued && stream.read (chunk, 8) == 8;)
        {
            const auto size = (juce::int64) (riff ? juce::ByteOrder::littleEndianInt (chunk + 4)
                                                  : juce::ByteOrder::bigEndianInt (chunk + 4));
            const auto body = stream.getPosition();
            const bool allocatesClaim = riff ? (tagIs (chunk, "bext") || tagIs (chunk, "smpl") || tagIs (chunk, "inst")
                                                || tagIs (chunk, "INST") || tagIs (chunk, "cue "))
                                             : tagIs (chunk, "INST");
            const bool xmlText = riff && (tagIs (chunk, "iXML") || tagIs (chunk, "axml"));
            if ((allocatesClaim || xmlText) && size > total - body)
                state = unreadable;
            else if (xmlText && ! holdsParsableXmlText (stream, size))
                state = unreadable;
            else if (form && tagIs (chunk, "cate") && ! cateTextEndsSafely (stream, size, total))
                state = unreadable;
            else if (riff && tagIs (chunk, "data") && body < total)
            {
                if (! dataSeen)
                    hidden.outsideRiff = body - 8 >= riffEnd;
                if (size == 0 && hidden.unsizedAt < 0)
                    hidden.unsizedAt = body;
                dataSeen = true;
            }
            else if (riff && tagIs (chunk, "fmt ") && size >= 4)
            {
                stream.skipNextBytes (2); // the format tag
                if ((juce::uint16) stream.readShort() > 2)
                    state = tooManyChannels;
            }

            if (! stream.setPosition (body + size + (size & 1)))
                break;
        }

        stream.setPosition (start);
        return state;
    }

    int loopTypeFromFile (int fileType) noexcept
    {
        switch (fileType)
        {
            case 0: return 1; // forward
            case 1: return 3; // alternating
            case 2: return 2; // backward
            default: return 0;
        }
    }
} // namespace

bool readRwavHeader (juce::InputStream& stream, RwavPoints& points, juce::int64& dataOffset)
{
    if (! readTag (stream, "RWAV") || stream.readInt() != 1)
        return false;

    if (const int claimed = stream.readInt(); claimed > 0)
    {
        const int count = std::min (claimed, maxRwavPairs);

        if ((size_t) count == points.size())
        {
            stream.skipNextBytes (16 * (juce::int64) count);
        }
        else
        {
            // Never reserve from the claim: the pairs are appended as they are actually read.
            points.clear();
            for (int i = 0; i < count && ! stream.isExhausted(); ++i)
            {
                const double first = stream.readDouble();
                points.emplace_back (first, stream.readDouble());
            }
        }
    }

    if (! readTag (stream, "VAWR"))
        return false;

    dataOffset = stream.getPosition();
    return true;
}

int fixedFrameBytes (const juce::AudioFormatReader& reader)
{
    const bool uncompressed = reader.getFormatName() == "WAV file" || reader.getFormatName() == "AIFF file";
    return uncompressed ? (int) (reader.numChannels * reader.bitsPerSample / 8) : 0;
}

juce::int64 framesHeldAtMost (const juce::AudioFormatReader& reader)
{
    const int frameBytes = fixedFrameBytes (reader);
    const auto total = reader.input != nullptr ? reader.input->getTotalLength() : -1;
    if (frameBytes <= 0 || total < 0)
        return reader.lengthInSamples;
    return std::min (reader.lengthInSamples, total / frameBytes);
}

int examineReader (const juce::AudioFormatReader& reader, SampleProperties& p)
{
    p = SampleProperties {};
    p.statedLength = reader.lengthInSamples;

    if (reader.lengthInSamples <= 0 || reader.numChannels == 0)
        return empty;
    if (reader.numChannels > 2)
        return tooManyChannels;
    // Sample sizes no format uses: below a byte per frame the framework's AIFF reader divides by a
    // frame size of 0, and with a frame larger than its read buffer it never advances.
    if (reader.numChannels * reader.bitsPerSample < 8 || reader.bitsPerSample > maxBitsPerSample)
        return unreadable;
    if (! (reader.sampleRate > 0.0) || ! std::isfinite (reader.sampleRate))
        return unreadable;

    // After the checks on the sample size, which make the frame size the bound divides by sound.
    const auto held = framesHeldAtMost (reader);
    if (held <= 0)
        return empty;
    if (held > maxSampleFrames || (double) held / reader.sampleRate > maxSampleSeconds)
        return tooLong;

    p.length = (int) held;
    p.numChannels = (int) reader.numChannels;
    p.sampleRate = reader.sampleRate;

    const auto& meta = reader.metadataValues;
    p.rootNote = (float) metadataInt (meta, "MidiUnityNote", "-1")
               + (float) ((double) (juce::uint32) metadataInt (meta, "MidiPitchFraction", "0") * std::ldexp (1.0, -32));
    p.hasRootNote = p.rootNote >= 0.0f;

    if (metadataInt (meta, "NumSampleLoops", "0") <= 0)
    {
        p.loopStart = 0;
        p.loopEnd = p.length - 1;
        p.loopType = 0;
        p.hasLoop = true;
    }
    else
    {
        p.loopStart = metadataInt (meta, "Loop0Start", "0");
        p.loopEnd = metadataInt (meta, "Loop0End", "0");
        p.loopType = loopTypeFromFile (metadataInt (meta, "Loop0Type", "-1"));
        p.hasLoop = p.loopStart < p.loopEnd;
    }

    return queued;
}

std::unique_ptr<juce::AudioFormatReader> createSampleReader (juce::AudioFormatManager& formats,
                                                             std::unique_ptr<juce::InputStream> stream,
                                                             bool isRwav, RwavPoints& points,
                                                             juce::int64& dataOffset, int& state, UnsizedWavData unsizedData)
{
    dataOffset = 0;

    if (isRwav)
    {
        if (! readRwavHeader (*stream, points, dataOffset))
        {
            state = unreadable;
            return nullptr;
        }

        // The audio after the header is read as a file of its own.
        stream = std::make_unique<juce::SubregionStream> (stream.release(), dataOffset, -1, true);
    }

    HiddenWavData hidden;
    if (const auto checked = checkChunks (*stream, hidden); checked != queued)
    {
        state = checked;
        return nullptr;
    }

    if (hidden.outsideRiff && unsizedData == UnsizedWavData::toEndOfFile)
    {
        // The RIFF size field (bytes 4 to 7, little-endian) read as the size of the whole stream.
        const auto riffSize = (juce::uint32) std::min<juce::int64> (stream->getTotalLength() - 8, 0xffffffff);
        stream = std::make_unique<RewrittenHeaderStream> (std::move (stream), 4, 8, [riffSize] (juce::int64 position, juce::uint8)
                                                          { return (juce::uint8) (riffSize >> (8 * (position - 4))); });
    }
    stream = std::make_unique<ShortfallCountingStream> (std::move (stream));

    const auto total = stream->getTotalLength();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (std::move (stream)));
    if (reader == nullptr)
    {
        state = unreadable;
        return nullptr;
    }

    if (const int frameBytes = fixedFrameBytes (*reader); unsizedData == UnsizedWavData::toEndOfFile && hidden.unsizedAt >= 0
                                                          && reader->lengthInSamples == 0 && frameBytes > 0 && reader->getFormatName() == "WAV file")
        reader->lengthInSamples = (total - hidden.unsizedAt) / frameBytes;

    return reader;
}

bool decodeSample (juce::AudioFormatReader& reader, const SampleProperties& p,
                   AlignedAudioBuffer& audio, const std::function<bool (float)>& keepGoing, juce::int64& missingFrames)
{
    // Cleared a chunk at a time, just before the chunk is read, rather than all at once: clearing
    // is what brings the pages in, which a loaded machine can stretch to most of a second for a
    // long file, and between chunks the loader sees a stop and notes that the file answers.
    audio.allocate (p.numChannels, p.length, AlignedMemory::Contents::uninitialised);

    auto* const counted = dynamic_cast<ShortfallCountingStream*> (reader.input);
    if (counted != nullptr)
        counted->resetShortfall();

    for (int done = 0; done < p.length;)
    {
        const int count = std::min (p.length - done, decodeChunkFrames);
        for (int ch = 0; ch < p.numChannels; ++ch)
            juce::FloatVectorOperations::clear (audio.getWritePointer (ch, done), count);
        reader.read (&audio, done, count, done, true, p.numChannels > 1);
        silenceNonFinite (audio, done, count);
        done += count;

        if (! keepGoing ((float) done / (float) p.length))
            return false;
    }

    // The uncompressed readers asked for the bytes of every frame: those not had were not there.
    const auto lacking = counted != nullptr ? ShortfallCountingStream::framesLacking (counted->getShortfall(), fixedFrameBytes (reader)) : 0;
    missingFrames = p.statedLength - (p.length - std::min<juce::int64> (lacking, p.length));
    return true;
}

int buildSampleOverview (const juce::AudioBuffer<float>& audio, int length, juce::AudioBuffer<float>& overview)
{
    const int numPoints = overview.getNumSamples();
    const int step = std::max (1, (length + numPoints - 1) / numPoints);

    if (audio.getNumChannels() > 2)
        return step;

    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
    {
        const float* samples = audio.getReadPointer (ch);
        for (int g = 0; (g + 1) * step <= length && g < numPoints; ++g)
        {
            float peak = 0.0f;
            for (int i = g * step; i < (g + 1) * step; ++i)
                peak = std::max (peak, std::abs (samples[i]));
            overview.setSample (ch, g, peak);
        }
    }

    return step;
}

DecodedSample decodeSampleBytes (const void* data, size_t numBytes, bool isRwav)
{
    DecodedSample result;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    juce::int64 dataOffset = 0;
    auto reader = createSampleReader (formats, std::make_unique<juce::MemoryInputStream> (data, numBytes, false),
                                      isRwav, result.points, dataOffset, result.state);
    if (reader == nullptr)
        return result;

    result.state = examineReader (*reader, result.properties);
    if (result.state != queued)
        return result;

    decodeSample (*reader, result.properties, result.audio, [] (float) { return true; }, result.missingFrames);
    result.state = loaded;
    return result;
}
} // namespace tarvex::SampleFileManager
