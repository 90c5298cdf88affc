/*
 * Runs a playing engine's multitap delay from two threads at once. The test thread adds, removes
 * and edits taps and pumps the message loop. A second thread processes 256-sample blocks of a
 * pulse input until told to stop. The two threads share the engine, an atomic stop flag and atomic
 * counters of blocks and out-of-range samples. The audio thread is joined before those counters
 * are checked.
 */
#include "engine/runtime/EngineFixtures.h"

#include "catalogue/delays/DataModelMultitapDelayDevice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace tarvex::test
{
namespace TC = tarvexlib::TarvexCore;

// The message thread adds and removes taps of a playing "Multitap Dly" while an audio thread plays
// blocks: the audio thread's value pass commits the tap list it reads, and removed taps are
// released on the message thread.
TEST (MultitapDelayThreads, TapsComeAndGoWhileTheGraphPlays)
{
    Engine engine;
    // Swapping the device value in the small document is what makes element 1 a multitap delay;
    // the null check on the dynamic_cast below ends the test if it does not.
    const auto xml = SmallDocument().toXml().replace ("type=\"device\" value=\"1500\"", "type=\"device\" value=\"5300\"");
    ASSERT_TRUE (engine.load (binaryDocument (xml)));
    engine.prepare (48000.0, 256);

    auto& document = *engine.holder->dataModel;
    auto* multitap = dynamic_cast<DataModelMultitapDelayDevice*> (document.getDevices().getElement (1));
    ASSERT_NE (multitap, nullptr);
    auto& taps = multitap->getTaps();

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 }, badSamples { 0 };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;

        while (! stop)
        {
            // A 0.5 pulse every 32 samples on both channels, so each 256-sample block carries
            // eight impulses for the taps to repeat.
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 256; ++i)
                    buffer.setSample (c, i, (i % 32) == 0 ? 0.5f : 0.0f);

            TC::process (engine.holder, buffer, midi);

            // Only the left channel is checked; a non-finite sample or one above 16 in magnitude
            // counts as bad.
            for (int i = 0; i < 256; ++i)
                if (! std::isfinite (buffer.getSample (0, i)) || std::abs (buffer.getSample (0, i)) > 16.0f)
                    ++badSamples;

            ++blocks;
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
    });

    for (int round = 0; round < 300; ++round)
    {
        // A tap is added while fewer than eight exist and round mod 3 is not 2; otherwise the tap
        // at round mod count goes, e.g. round 5 with 4 taps removes index 1. Added tap times span
        // 0.001 to 0.013 s.
        if (taps.getNumElements() < 8 && round % 3 != 2)
            multitap->addTap (0.001f + 0.002f * (float) (round % 7), 0.1f * (float) (round % 10) - 0.5f);
        else if (taps.getNumElements() > 0)
            taps.getTree().removeChild (round % taps.getNumElements(), nullptr);

        if (taps.getNumElements() > 0)
            dynamic_cast<DataModelMultitapDelayTap&> (*taps.getElement (0)).getGain().setValue (0.1f * (float) (round % 10));

        // One pump per round interleaves the message thread's work with the audio thread's blocks.
        quorvane::test::pumpMessages (1);
    }

    // Ten more blocks after the last change make the audio thread commit and play the final tap
    // list before the stop flag is set.
    const int blocksBefore = blocks;
    quorvane::test::pumpMessagesUntil ([&] { return blocks >= blocksBefore + 10; });

    stop = true;
    audio.join();

    EXPECT_EQ (badSamples, 0);
    EXPECT_GT (blocks, 10);
}
} // namespace tarvex::test
