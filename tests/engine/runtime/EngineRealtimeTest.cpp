#include "EngineFixtures.h"

#include "datamodel/DataModelLinearGainModTarget.h"
#include "runtime/ModSourceProbe.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <thread>

namespace tarvex::test
{
namespace TC = tarvexlib::TarvexCore;

namespace
{
// A playing engine with one control source on the gain, polyphonic voices and MIDI notes in some
// blocks, driven the way the plug-in drives it, with a probe on its first macro source.
struct PlayingEngine
{
    PlayingEngine (int oversampling, bool polyphonic)
    {
        SmallDocument stored;
        stored.oversampling = oversampling;
        stored.voicingMode = polyphonic ? 1 : 0;
        stored.polyphony = 4;
        EXPECT_TRUE (engine.load (stored));

        const auto& macro = dynamic_cast<const DataModelUnitBase&> (*engine.holder->dataModel->getMacroModSources().getElement (0));
        probe = std::make_unique<ModSourceProbe> (macro, blockSize * 4);
        EXPECT_TRUE (engine.holder->runtime->attachProbe (*probe));

        control = TC::addMacroControl (engine.holder, TC::findModTargetIndex (engine.holder, 1, "gain"));
        engine.prepare();
        EXPECT_TRUE (engine.renderUntilFadedIn());
        quorvane::test::pumpMessages (20);
    }

    // One block with changed control values; what it allocated on this thread.
    std::int64_t block (int index)
    {
        juce::MidiBuffer midi;

        if (index % 7 == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 40 + index % 40, 0.8f), index % blockSize);
        if (index % 7 == 3)
            midi.addEvent (juce::MidiMessage::noteOff (1, 40 + (index - 3) % 40), 5);
        if (index % 11 == 0)
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, index % 128), 9);

        for (int c = 0; c < buffer.getNumChannels(); ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 0.25f, blockSize);

        const quorvane::test::AllocationCounter counter;
        auto& values = engine.holder->liveHostValues;
        values.macro[0] = (float) (index % 10) / 10.0f;
        values.wetGain = index % 2 == 0 ? 1.0f : 0.8f;
        TC::setMacroValue (engine.holder, control, (float) (index % 5) / 5.0f);
        probe->beginBlock();
        TC::process (engine.holder, buffer, midi);
        return counter.allocations();
    }

    static constexpr int blockSize = 512;
    std::unique_ptr<ModSourceProbe> probe;
    Engine engine;
    int control = -1;
    juce::AudioBuffer<float> buffer { 2, blockSize };
};
} // namespace

TEST (EngineRealtime, SteadyBlocksAllocateNothing)
{
    for (const auto& [oversampling, polyphonic] : { std::pair { 0, false }, { 1, false }, { 2, false }, { 0, true }, { 1, true } })
    {
        PlayingEngine playing (oversampling, polyphonic);
        std::int64_t allocations = 0;

        for (int i = 0; i < 300; ++i)
        {
            allocations += playing.block (i);

            // Document values change on the message thread between blocks.
            if (i % 25 == 0)
            {
                auto& document = *playing.engine.holder->dataModel;
                auto& gain = dynamic_cast<DataModelDeviceBase&> (*document.getDevices().getElement (1));
                dynamic_cast<DataModelLinearGainModTarget&> (*gain.getModTargets().front()).gain.setValue ((float) (i % 3) / 3.0f);
                document.getLimiter().setValue (i % 2 == 0 ? 4 : 0);
            }
        }

        EXPECT_EQ (allocations, 0) << "oversampling " << oversampling << (polyphonic ? ", polyphonic" : "");
        EXPECT_FALSE (playing.engine.isSilenced());

        // The probe saw every engine-rate sample of the last block, the macro of that block at the end.
        const auto& probe = *playing.probe;
        ASSERT_EQ (probe.getNumValues(), PlayingEngine::blockSize << oversampling);
        EXPECT_NEAR (probe.getValues()[probe.getNumValues() - 1], 0.9f, 0.02f);
    }
}

// Take-overs in real time, each block on an audio thread of its own with the message loop run
// before it, so no earlier message to the message thread can hide one the block posts.
TEST (EngineRealtime, TakeOversAndLatencyChangesAllocateNothingOnTheAudioThread)
{
    PlayingEngine playing (0, false);
    auto& engine = playing.engine;
    auto& runtime = *engine.holder->runtime;
    const int reportedBefore = runtime.getReportedLatency();

    // Manual compensation: a rebuild whose take-over changes the latency.
    engine.holder->dataModel->getManualLatency().setValue (5.0f);
    engine.holder->dataModel->getLatencyCompensation().setValue (1);

    std::int64_t allocations = 0;
    int takeOvers = 0;

    for (int i = 0; i < 2000 && (takeOvers == 0 || runtime.isLatencyReportPending()); ++i)
    {
        quorvane::test::pumpMessages (1);
        const bool ready = engine.builder().buildReady.load();

        std::thread audio ([&] { allocations += playing.block (i); });
        audio.join();

        takeOvers += ready && ! engine.builder().buildReady.load() ? 1 : 0;
    }

    quorvane::test::pumpMessages (20);
    EXPECT_GT (takeOvers, 0);
    EXPECT_EQ (allocations, 0);
    EXPECT_NE (runtime.getReportedLatency(), reportedBefore);
    EXPECT_EQ (runtime.getReportedLatency(), 240); // 5 ms at 48 kHz
}

TEST (EngineRealtime, BlocksNeverWaitForTheBuilderOrTheDocument)
{
    PlayingEngine playing (1, false);
    auto& engine = playing.engine;

    const ForeignLock document (engine.holder->dataModel->getLock());
    const ForeignLock builder (engine.builder().getLock());

    // Blocks go on with the values they had while the document's writer holds it.
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ (playing.block (i), 0);

    EXPECT_FALSE (document.hasLetGo() || builder.hasLetGo()) << "a block waited for a lock";
    EXPECT_GT (playing.buffer.getMagnitude (0, PlayingEngine::blockSize), 0.0f);
}
} // namespace tarvex::test
