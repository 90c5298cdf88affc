#include "AudioFileInput.h"
#include "AudioFiles.h"
#include "TestSignals.h"
#include "support/SampleFileFixtures.h"

#include <gtest/gtest.h>

namespace quorvane::tools
{
namespace
{
    using tarvex::test::makeWav;
    using tarvex::test::TemporaryFolder;

    // Bytes of a 16-bit WAV made by makeWav: the header's fields at their offsets.
    constexpr size_t channelsAt = 22, rateAt = 24, bitsAt = 34, dataSizeAt = 40, dataAt = 44;

    juce::MemoryBlock withField (juce::MemoryBlock bytes, size_t offset, juce::uint32 value, int size)
    {
        for (int i = 0; i < size; ++i)
            bytes[offset + (size_t) i] = (char) ((value >> (8 * i)) & 0xff);
        return bytes;
    }

    juce::MemoryBlock cut (const juce::MemoryBlock& bytes, size_t size)
    {
        return juce::MemoryBlock (bytes.getData(), std::min (size, bytes.getSize()));
    }

    // A 16-bit file of the signal in a format, as the framework writes it (its header states the
    // length).
    juce::MemoryBlock encoded (juce::AudioFormat&& format, const juce::AudioBuffer<float>& audio)
    {
        juce::MemoryBlock bytes;
        {
            std::unique_ptr<juce::AudioFormatWriter> writer (
                format.createWriterFor (new juce::MemoryOutputStream (bytes, false), 48000.0, (unsigned int) audio.getNumChannels(), 16, {}, 0));
            writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
        }
        return bytes;
    }

    // Everything a file holds, read in blocks of 1000.
    juce::AudioBuffer<float> readInBlocks (AudioFileInput& input)
    {
        juce::AudioBuffer<float> audio (input.getNumChannels(), (int) std::min<juce::int64> (input.getLength(), 1 << 20));
        int length = 0;
        while (length < audio.getNumSamples())
        {
            const auto count = input.read (audio, length, std::min (1000, audio.getNumSamples() - length));
            length += count;
            if (count == 0)
                break;
        }
        audio.setSize (audio.getNumChannels(), length, true);
        return audio;
    }
} // namespace

// Every header field is checked before anything is sized from it, and the refusal names it.
TEST (AudioFileInput, HostileHeadersAreRefusedNamingTheField)
{
    const TemporaryFolder folder;
    const auto stereo = makeWav ({ .numChannels = 2, .numFrames = 1000 });

    const std::pair<juce::MemoryBlock, const char*> cases[] = {
        { withField (makeWav ({ .numChannels = 1, .numFrames = 2000 }), channelsAt, 65535, 2), "channel count is above 2" },
        { makeWav ({ .numChannels = 3, .numFrames = 100 }), "channel count is above 2" },
        { withField (stereo, rateAt, 0, 4), "not a WAV" }, // the framework's reader refuses a rate of 0 itself
        { withField (stereo, rateAt, 4000000, 4), "sample rate, 4e+06 Hz" },
        { withField (stereo, bitsAt, 12, 2), "sample size, 12 bits" },
        { withField (stereo, dataSizeAt, 0, 4), "length is 0 samples" },
        { juce::MemoryBlock ("not audio at all", 16), "not a WAV, AIFF, FLAC or Ogg Vorbis file" },
    };

    for (const auto& [bytes, mentions] : cases)
    {
        SCOPED_TRACE (mentions);
        juce::String error;
        EXPECT_EQ (AudioFileInput::open (folder.write ("hostile.wav", bytes), error), nullptr);
        EXPECT_TRUE (error.contains (mentions)) << error;
        EXPECT_TRUE (error.contains ("hostile.wav")) << error;
    }

    juce::String error;
    EXPECT_EQ (AudioFileInput::open (folder.folder, error), nullptr);
    EXPECT_TRUE (error.startsWith ("cannot read the audio file")) << error;
}

// A file cut short inside its audio, or whose header claims more than it holds, gives what it
// holds and says how much is missing: never silence in place of the missing part.
TEST (AudioFileInput, FileCutShortEndsWhereItsAudioEnds)
{
    const TemporaryFolder folder;
    const auto signal = makeTestSignal (TestSignal::sine, 2, 20000, 48000.0);
    const auto wav = makeWav ({ .numChannels = 2, .numFrames = 20000, .sample = [&] (int ch, int i) { return signal.getSample (ch, i); } });
    const auto flacBytes = encoded (juce::FlacAudioFormat(), signal);
    const auto aiffBytes = encoded (juce::AiffAudioFormat(), signal);

    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
        juce::int64 stated, held;
    };
    const Case cases[] = {
        { "whole", wav, 20000, 20000 },
        { "cut after 1000 frames", cut (wav, dataAt + 4 * 1000), 20000, 1000 },
        { "cut inside a frame", cut (wav, dataAt + 4 * 1000 + 3), 20000, 1000 },
        { "data claims 0xfffffff0 bytes", withField (wav, dataSizeAt, 0xfffffff0, 4), 0xfffffff0 / 4, 20000 },
        { "AIFF cut after 5000 frames", cut (aiffBytes, aiffBytes.getSize() - 4 * 15000), 20000, 5000 },
        { "FLAC, whole", flacBytes, 20000, 20000 },
        { "FLAC cut inside its audio", cut (flacBytes, flacBytes.getSize() / 2), 20000, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::String error;
        const auto input = AudioFileInput::open (folder.write ("cut.wav", c.bytes), error);
        ASSERT_NE (input, nullptr) << error;
        EXPECT_EQ (input->getLength(), c.stated);
        const auto atMost = input->getLengthAtMost(); // what a render's output may need room for

        const auto audio = readInBlocks (*input);
        const auto held = c.held > 0 ? c.held : audio.getNumSamples(); // a cut FLAC: its whole frames
        EXPECT_EQ (audio.getNumSamples(), held);
        EXPECT_GT (audio.getNumSamples(), 0);
        EXPECT_LT (audio.getNumSamples(), c.held > 0 ? c.held + 1 : c.stated);
        EXPECT_EQ (input->getMissingSamples(), c.stated - audio.getNumSamples());
        EXPECT_GE (atMost, audio.getNumSamples());
        if (! juce::String (c.what).startsWith ("FLAC")) // an uncompressed file holds no more frames than its size has room for
        {
            EXPECT_LE (atMost, (juce::int64) c.bytes.getSize() / 4);
        }
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                ASSERT_NEAR (audio.getSample (channel, i), signal.getSample (channel, i), 1.0e-4f) << channel << ", " << i;
    }
}
} // namespace quorvane::tools
