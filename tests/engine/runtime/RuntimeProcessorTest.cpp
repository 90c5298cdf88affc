/*
 * Tests the engine's block processing as a host would run it. The fixture loads a small stored
 * document in the chosen voicing mode and sets the first macro to full. It then prepares the
 * engine and renders until it has faded in. Each test then feeds 512-sample blocks of constant
 * input, with optional MIDI, through TarvexCore::process and reads voice, meter and limiter state
 * back from the data model. The last test drives a RuntimeProcessor directly, with rates and an
 * oversampler set by hand on a bare RuntimeState.
 */
#include "EngineFixtures.h"

#include <gtest/gtest.h>

namespace tarvex::test
{
namespace
{
struct ProcessorFixture : ::testing::Test
{
    void play (int voicingMode)
    {
        SmallDocument stored;
        stored.voicingMode = voicingMode;
        stored.polyphony = 4;
        ASSERT_TRUE (engine.load (stored));
        engine.holder->liveHostValues.macro[0] = 1.0f;
        engine.prepare();
        ASSERT_TRUE (engine.renderUntilFadedIn());
    }

    // One block with MIDI.
    juce::AudioBuffer<float> block (juce::MidiBuffer midi, int numChannels = 2, float input = 0.5f)
    {
        juce::AudioBuffer<float> buffer (numChannels, 512);

        for (int c = 0; c < numChannels; ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), input, 512);

        // process gets the member copy, so tests can check it afterwards: an empty lastMidi means
        // the block consumed its events, and one left intact means the block was refused.
        lastMidi = midi;
        tarvexlib::TarvexCore::process (engine.holder, buffer, lastMidi);
        return buffer;
    }

    static juce::MidiBuffer note (bool on, int key)
    {
        juce::MidiBuffer midi;
        midi.addEvent (on ? juce::MidiMessage::noteOn (1, key, 1.0f) : juce::MidiMessage::noteOff (1, key), 0);
        return midi;
    }

    TarvexDataModel& document() { return *engine.holder->dataModel; }

    Engine engine;
    juce::MidiBuffer lastMidi;
};
} // namespace

TEST_F (ProcessorFixture, ABufferWithTooFewChannelsIsClearedAndNothingAdvances)
{
    play (0);

    // A one-channel buffer is refused. The output is cleared, the note stays in the MIDI buffer
    // and no voice takes key 64.
    const auto out = block (note (true, 64), 1);
    EXPECT_EQ (out.getMagnitude (0, 512), 0.0f);
    EXPECT_EQ (lastMidi.getNumEvents(), 1) << "the MIDI was not parsed";
    EXPECT_NE ((int) document().voiceKey[0], 64);

    // The same note in a two-channel block is consumed and sets voice 0's key, so only the channel
    // count caused the refusal.
    block (note (true, 64));
    EXPECT_TRUE (lastMidi.isEmpty());
    EXPECT_EQ ((int) document().voiceKey[0], 64);
}

TEST_F (ProcessorFixture, PolyphonicVoicesPlayTheirNotesAndEndWhenTheirGainFalls)
{
    play (1);
    EXPECT_EQ (block ({}).getMagnitude (0, 512), 0.0f) << "no voice plays without a note";
    EXPECT_FALSE (document().voiceActive[0]);

    block (note (true, 60));
    EXPECT_TRUE (document().voiceActive[0]);
    EXPECT_EQ ((int) document().voiceKey[0], 60);
    EXPECT_TRUE (document().anyNoteHeld);
    // MIDI key 60 at A440 tuning: 440 × 2^((60 − 69) / 12) ≈ 261.6256 Hz.
    EXPECT_NEAR (document().currentVoiceFrequency, 261.6256, 1.0e-3);
    EXPECT_GT (block ({}).getSample (0, 511), 0.0f);

    block (note (true, 67));
    EXPECT_TRUE (document().voiceActive[1]);
    EXPECT_EQ ((int) document().voiceKey[1], 67);

    block (note (false, 60));
    block (note (false, 67));
    EXPECT_FALSE (document().anyNoteHeld);

    // The envelope's release ends both voices.
    for (int i = 0; i < 200 && (document().voiceActive[0] || document().voiceActive[1]); ++i)
        block ({});

    // The 200-block bound keeps a release that never ends from hanging the test; these checks then
    // fail instead.
    EXPECT_FALSE (document().voiceActive[0]);
    EXPECT_FALSE (document().voiceActive[1]);
    EXPECT_EQ (block ({}).getMagnitude (0, 512), 0.0f);
}

TEST_F (ProcessorFixture, TheMonoVoiceNeverEndsByItself)
{
    play (0);

    for (int i = 0; i < 100; ++i)
        block ({});

    EXPECT_TRUE (document().voiceActive[0]);
    EXPECT_NEAR (block ({}).getSample (1, 511), 0.5f, 1.0e-5f);
}

TEST_F (ProcessorFixture, MetersHoldThePeakAndTheLimiterCapsTheOutput)
{
    play (0);
    // Both channels carry 1.5. The first peak holder records it, and the limiter does not report
    // reducing at its starting setting.
    block ({}, 2, 1.5f);
    EXPECT_NEAR ((float) document().outputPeakHold[0], 1.5f, 1.0e-5f);
    block ({}, 2, 0.1f);
    EXPECT_NEAR ((float) document().outputPeakHold[1], 1.5f, 1.0e-5f) << "held";
    EXPECT_FALSE (document().limiterReducing);

    // "-12dB": about 0.25.
    document().getLimiter().setValue (2);
    const float threshold = TarvexDataModel::limiterGainFor (2);

    // The limiter may take more than one block to engage, so rendering continues until it reports
    // reducing before any level is checked.
    ASSERT_TRUE (engine.renderUntil ([this] (const auto&) { return document().limiterReducing.get(); }));

    for (int i = 0; i < 5; ++i)
    {
        const auto out = block ({}, 2, 0.8f);
        EXPECT_LE (out.getMagnitude (0, 512), threshold * 1.0001f);
        EXPECT_TRUE (document().limiterReducing);
    }
}
} // namespace tarvex::test

#include "units/dsp/Oversampler.h"

namespace tarvex::test
{
TEST (RuntimeProcessor, ABlockLongerThanTheOversamplerTakesIsSilentAndRefused)
{
    TarvexDataModel document;
    RuntimeState live (TarvexDataModel::maxVoices);
    RuntimeProcessor processor (document, live);

    Oversampler oversampler;
    // 256 is the longest block this oversampler takes, so the 512-sample pass below goes beyond
    // it.
    oversampler.prepare (2, 256, 1);
    live.mainChannels = 2;
    live.sampleRate = 48000.0;
    live.engineRate = 96000.0;
    live.oversamplingExponent = 1;
    live.oversamplingFactor = 2;
    live.oversampler = &oversampler;
    processor.followLiveRates();

    for (const int numSamples : { 512, 256 })
    {
        juce::AudioBuffer<float> buffer (2, numSamples);
        // A new AudioBuffer's samples are not initialised, so zero gain clears both channels
        // before channel 0 is filled.
        buffer.applyGain (0.0f);
        juce::FloatVectorOperations::fill (buffer.getWritePointer (0), 0.5f, numSamples);

        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);

        // processBlock returns whether it ran the block: false for 512 samples, true for 256.
        EXPECT_EQ (processor.processBlock (buffer, true, midi, 120.0, false, 0.0), numSamples <= 256) << numSamples;
        EXPECT_EQ (midi.isEmpty(), numSamples <= 256) << "nothing advances on a refused block";

        if (numSamples > 256)
        {
            EXPECT_EQ (buffer.getMagnitude (0, numSamples), 0.0f);
        }
    }
}
} // namespace tarvex::test
