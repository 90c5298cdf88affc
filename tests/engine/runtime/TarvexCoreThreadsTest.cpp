#include "EngineFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace tarvex::test
{
namespace TC = tarvexlib::TarvexCore;

// The plug-in's pattern: an audio thread plays blocks and drives a control source while the message
// thread loads documents, adds control sources, changes values and the host prepares and releases.
TEST (TarvexCoreThreads, AudioThreadPlaysWhileTheMessageThreadLoadsAndPrepares)
{
    Engine engine;
    SmallDocument first, second;
    second.oversampling = 1;
    second.coreMacroSources = 2;
    second.params = param ("drywet", "0.5");
    const auto blobs = std::array { first.toBinary(), second.toBinary() };

    ASSERT_TRUE (engine.load (blobs[0]));
    engine.prepare();

    std::atomic<int> control { -1 };
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 }, audibleBlocks { 0 }, badSamples { 0 };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;

        while (! stop)
        {
            for (int c = 0; c < 2; ++c)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 0.5f, 256);

            auto& instance = *engine.holder;
            instance.liveHostValues.macro[0] = 0.5f;
            instance.bpm = 100.0 + blocks % 20;
            TC::setMacroValue (engine.holder, control, 0.25f);
            TC::process (engine.holder, buffer, midi);

            for (int i = 0; i < 256; ++i)
                if (! std::isfinite (buffer.getSample (0, i)) || std::abs (buffer.getSample (0, i)) > 1.0f)
                    ++badSamples;

            audibleBlocks += buffer.getMagnitude (0, 256) > 0.0f ? 1 : 0;
            ++blocks;
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
    });

    for (int load = 0; load < 200; ++load)
    {
        ASSERT_TRUE (engine.load (blobs[(size_t) load % 2]));
        control = TC::addMacroControl (engine.holder, TC::findModTargetIndex (engine.holder, TC::findDeviceIndex (engine.holder, "Gain"), "gain"));

        auto& document = *engine.holder->dataModel;
        document.getOversampling().setValue (load % 3);
        dynamic_cast<DataModelDeviceBase&> (*document.getDevices().getElement (1)).getNameValue().setValue ("Gain");

        if (load % 20 == 10)
        {
            TC::release (engine.holder);
            quorvane::test::pumpMessages (2);
            engine.prepare (load % 40 == 10 ? 48000.0 : 44100.0, 256);
        }

        if (load % 50 == 0)
            TC::reset (engine.holder);

        quorvane::test::pumpMessages (2);
    }

    // The last document plays in the end, and the audio thread has played throughout (however
    // few blocks a loaded machine gave it meanwhile).
    const int audibleBefore = audibleBlocks;
    quorvane::test::pumpMessagesUntil ([&] { return audibleBlocks >= audibleBefore + 10 && blocks > 200; });

    stop = true;
    audio.join();

    EXPECT_GE (audibleBlocks, audibleBefore + 10);
    EXPECT_EQ (badSamples, 0);
    EXPECT_GT (blocks, 200);
}
} // namespace tarvex::test
