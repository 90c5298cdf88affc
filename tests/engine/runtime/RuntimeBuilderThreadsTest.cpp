#include "BuilderFixtures.h"

#include "datamodel/PortConnection.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <thread>
#include <utility>

namespace tarvex::test
{
namespace
{
    // What the runtime and the engine processor do with a build, per block: silence on request,
    // take-over in silence, leaving silence, and running the live graph's lists. Like the runtime,
    // the reset lists run only once the graph plays again: while silenced, a build may already be
    // changing the units they reach.
    void processBlock (BuilderHarness& engine, std::atomic<int>& takeOvers, bool& resetPending)
    {
        auto& builder = engine.builder;
        auto& live = engine.live;
        engine.doc.document.commitChanges (false);

        const bool wantsSilence = builder.needsSilence.load() || builder.buildReady.load();

        if (wantsSilence && ! builder.silenced.load())
        {
            live.builtOk = false;
            builder.silenced.exchange (true);
        }

        if (builder.silenced.load() && builder.takeOverBuild() && ++takeOvers > 0 && live.needsReset)
        {
            live.needsReset = false;
            resetPending = true;
        }

        if (builder.silenced.load() && ! builder.needsSilence.load())
            builder.leaveSilence();

        if (builder.silenced.load())
            return;

        if (std::exchange (resetPending, false))
        {
            live.resetList.run();

            for (int v = 0; v < live.voices; ++v)
                live.voiceStates[(size_t) v].resetList.run();
        }

        live.blockUpdateList.run();

        for (int sample = 0; sample < 32; ++sample)
        {
            live.perSampleList.run();

            for (int v = 0; v < live.voices; ++v)
            {
                auto& voice = live.voiceStates[(size_t) v];
                voice.currentNoteEvent().voiceStarted = sample == 0;
                voice.dispatchEvents();
                voice.perSampleList.run();
                voice.advanceNoteRing();
            }

            live.advanceTransportRing();
        }

        live.publishList.run();
    }
} // namespace

// A document writer adds and removes devices and assignments, and switches the voicing and the
// compensation mode, requesting a build after each change while holding the document, as the
// runtime's invalidation handler does; an audio thread takes builds over and runs them; the message
// thread releases what take-overs retire.
TEST (RuntimeBuilderThreads, BuildsRunAgainstADocumentWriterAndAnAudioThread)
{
    BuilderHarness engine;
    auto& document = engine.doc.document;
    const auto macroUuid = uuidOf (*document.getMacroModSources().getCommittedTyped().front());
    std::atomic<bool> writing { true }, written { false }, playing { true };
    std::atomic<int> blocks { 0 }, takeOvers { 0 };
    std::uint32_t lastRequest = 0;

    std::thread audio ([&]
    {
        bool resetPending = false;

        while (playing)
        {
            processBlock (engine, takeOvers, resetPending);
            ++blocks;
            std::this_thread::yield();
        }
    });

    std::thread writer ([&]
    {
        juce::Random random (7);
        std::vector<juce::ReferenceCountedObjectPtr<GridDevice>> devices;
        RuntimeState requested (BuilderHarness::maxVoices);
        requested = engine.requested;

        for (int change = 0; change < 60 && writing; ++change)
        {
            {
                const ChangeScope scope (ChangeScopeKind::setValue, &document);
                const int what = random.nextInt (5);

                if (what <= 1 || devices.empty())
                {
                    auto& device = engine.addDevice (1500, random.nextInt (10), random.nextInt (6));
                    device.latencySamples = random.nextInt (3) * 64.0;
                    device.inputs[0] = PortConnection::main;
                    device.outputs[0] = PortConnection::main;
                    devices.emplace_back (&device);
                    engine.doc.addAssignment (macroUuid, uuidOf (*device.gain));
                }
                else if (what == 2)
                {
                    const int index = random.nextInt ((int) devices.size());
                    AttachedDocument::removeUnit (document.getDevices(), *devices[(size_t) index]);
                    devices.erase (devices.begin() + index);
                }
                else if (what == 3)
                {
                    requested.voices = 1 + random.nextInt (3);
                    requested.polyphonic = requested.voices > 1;
                }
                else
                {
                    requested.latencyCompensationMode = random.nextInt (3);
                }

                requested.request = ++lastRequest;
                engine.builder.requestBuild (requested);
            }

            juce::Thread::sleep (1 + random.nextInt (4));
        }
        written = true;
    });

    // The message thread releases retired references meanwhile, until every change is made.
    EXPECT_TRUE (quorvane::test::pumpMessagesUntil ([&] { return written.load(); }));
    writing = false;
    writer.join();

    // The last request completes, is taken over and plays.
    EXPECT_TRUE (quorvane::test::pumpMessagesUntil ([&] {
        return ! (engine.builder.buildRequested || engine.builder.buildRunning || engine.builder.buildReady || engine.builder.silenced);
    }));

    playing = false;
    audio.join();
    quorvane::test::pumpMessages (20);

    // The graph that plays is the last request's, however many builds the others got.
    EXPECT_GT (blocks, 0);
    EXPECT_GE (takeOvers, 1);
    EXPECT_EQ (engine.live.request, lastRequest);
    EXPECT_FALSE (engine.builder.buildFailed);
    EXPECT_FALSE (engine.builder.silenced);
    EXPECT_TRUE (engine.live.builtOk);
}
} // namespace tarvex::test
