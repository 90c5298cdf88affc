/*
 * Tests the runtime builder, which compiles the document on its own thread into a staged runtime
 * state. It reports each request as finished or failed, and takeOverBuild hands the result to the
 * live state without allocating. A change the playing graph cannot survive sets needsSilence and
 * waits until silenced is set: fewer voices, another rate, a larger oversampler, or more room than
 * was reserved. Once a build has touched the live graph's units, leaveSilence refuses until the
 * new build is taken over. Calls made on the audio thread give up rather than wait for the builder
 * lock, and the builder waits for the document's read lock.
 */
#include "BuilderFixtures.h"

#include "datamodel/PortConnection.h"
#include "support/AllocationCounter.h"
#include "units/dsp/Oversampler.h"

#include <gtest/gtest.h>

#include <new>
#include <thread>

namespace tarvex::test
{
namespace
{
    constexpr int gainLin = 1500;

    // Waits for a condition another thread makes true; false only when it never does.
    template <typename Condition>
    bool eventually (Condition&& condition)
    {
        // Polls with yields until the condition holds or the hang guard passes; the final check
        // after the loop lets a condition that turned true at the deadline still count.
        const auto end = juce::Time::getMillisecondCounterHiRes() + quorvane::test::hangGuardMs;
        while (! condition() && juce::Time::getMillisecondCounterHiRes() < end)
            juce::Thread::yield();

        return condition();
    }

    // A and B read the main input and feed C, which feeds the main output; A has the latency.
    struct AlignedPair
    {
        // a and b sit side by side at columns 0 and 1 of the row, and c fills the row below at
        // width 2. Only a is late, so b is the side that compensation delays. The row lets several
        // pairs share one document; the cap test places them two rows apart.
        AlignedPair (BuilderHarness& engine, double latency, int row = 0)
            : a (engine.addDevice (gainLin, row, 0)), b (engine.addDevice (gainLin, row, 1)), c (engine.addDevice (gainLin, row + 1, 0, 2))
        {
            a.latencySamples = latency;
            a.inputs[0] = b.inputs[0] = PortConnection::main;
            c.outputs[0] = PortConnection::main;
        }

        GridDevice &a, &b, &c;
    };

    // Holds the first build that compiles the device's place until released.
    struct CompileGate
    {
        explicit CompileGate (GridDevice& device)
        {
            // exchange makes only the first query hold, so later builds of the same place pass.
            // The hold ends on release or after the hang guard, so a failing test cannot block the
            // builder for good.
            device.onConnectionQuery = [this]
            {
                if (hold.exchange (false))
                {
                    compiling.signal();
                    release.wait (quorvane::test::hangGuardMs);
                }
            };
        }

        juce::WaitableEvent compiling, release;
        std::atomic<bool> hold { true };
    };
} // namespace

TEST (RuntimeBuilder, NoGraphIsBuiltBelow44100Hz)
{
    BuilderHarness engine;
    engine.requested.sampleRate = engine.requested.engineRate = 22050.0;

    for (std::uint32_t attempt = 0; attempt < 2; ++attempt)
    {
        // Reported with the request it was for.
        engine.requested.request = 5 + attempt;
        EXPECT_FALSE (engine.build());
        EXPECT_EQ (engine.reports.failed, 1);
        EXPECT_EQ (engine.reports.lastFailedRequest, 5 + attempt);
        EXPECT_TRUE (engine.builder.buildFailed);
        EXPECT_FALSE (engine.builder.buildReady);
        EXPECT_FALSE (engine.staged.builtOk);
    }

    // At exactly 44100 the build goes through, so the limit includes that rate.
    engine.requested.sampleRate = engine.requested.engineRate = 44100.0;
    EXPECT_TRUE (engine.build());
    EXPECT_FALSE (engine.builder.buildFailed);
    EXPECT_TRUE (engine.builder.buildReady);
    EXPECT_TRUE (engine.staged.builtOk);
}

TEST (RuntimeBuilder, ADocumentWithoutAnArSourceGetsNoGraph)
{
    BuilderHarness engine;
    // Removes every AR mod source; the build fails and is reported once.
    engine.doc.document.getArModSources().getTree().removeAllChildren (nullptr);
    EXPECT_FALSE (engine.build());
    EXPECT_EQ (engine.reports.failed, 1);
}

TEST (RuntimeBuilder, ADeviceTooLargeForItsPlaceFailsTheBuild)
{
    BuilderHarness engine;
    // Width 3 at column 4 is more than the grid leaves for that place, so the build fails.
    auto& device = engine.addDevice (gainLin, 0, 4, 3);
    EXPECT_FALSE (engine.build());

    // The place itself is clamped to the grid when it is committed.
    device.getWidth().setValue (1);
    device.getCol().setValue (9);
    EXPECT_TRUE (engine.build());
    // Committing clamps column 9 to 5 for a width of 1, so this build fits.
    EXPECT_EQ (device.getCol().committedValue, 5);
}

TEST (RuntimeBuilder, TheTakeOverCopiesTheBuildWithoutAllocatingAndClearsTheFlags)
{
    BuilderHarness engine;
    auto& playing = engine.addDevice (gainLin, 0, 0);
    ASSERT_TRUE (engine.build());
    engine.takeOverAndPlay();
    EXPECT_FALSE (engine.builder.silenced);

    // A device added while playing is made ready in the build; the playing one is left alone.
    auto& added = engine.addDevice (gainLin, 1, 0);
    ASSERT_TRUE (engine.build());

    for (auto* device : { &playing, &added })
    {
        // Each device is prepared and initialised once: the rebuild adds work only for the new
        // device.
        EXPECT_EQ (probeOf (*device).prepares, 1);
        EXPECT_EQ (probeOf (*device).initialises, 1);
    }

    {
        // The counter covers only the take-over, so any container that had to grow while being
        // copied would show here.
        quorvane::test::AllocationCounter counter;
        EXPECT_TRUE (engine.builder.takeOverBuild());
        EXPECT_EQ (counter.allocations(), 0);
    }

    EXPECT_FALSE (engine.builder.buildReady);
    EXPECT_FALSE (engine.builder.takeOverBuild());
    EXPECT_TRUE (engine.live.builtOk);
    EXPECT_EQ (engine.live.devices.size(), 2u);
    // The live per-sample list ends up sharing its contents with the staged one.
    EXPECT_TRUE (engine.live.perSampleList.sharesContentsWith (engine.staged.perSampleList));
    // The take-over clears the record's unitsChanged, even though this build added a device.
    EXPECT_FALSE (engine.builder.getBuildRecord().unitsChanged);
}

// A build that cannot allocate fails, as a stage that fails does, whichever stage it was in (one
// under the document's read lock, which it lets go): the graph that plays plays on, and the next
// build goes as ever.
TEST (RuntimeBuilder, ABuildThatCannotAllocateFailsAndTheGraphPlaysOn)
{
    BuilderHarness engine;
    engine.addDevice (gainLin, 0, 0);
    ASSERT_TRUE (engine.build());
    ASSERT_TRUE (engine.takeOverAndPlay());

    auto& added = engine.addDevice (gainLin, 1, 0);
    // Throws std::bad_alloc from a hook the build calls, first in the latency query and then in
    // the connection query, so the failure comes from two different stages.
    const auto outOfMemory = [] { throw std::bad_alloc(); };
    engine.requested.request = 9;
    for (auto* gate : { &added.onLatencyQuery, &added.onConnectionQuery })
    {
        *gate = outOfMemory;
        EXPECT_FALSE (engine.build());
        EXPECT_EQ (engine.reports.failed, 1);
        // The failure carries request 9, and the live graph keeps its one device and plays on,
        // with silenced still false.
        EXPECT_EQ (engine.reports.lastFailedRequest, 9u);
        EXPECT_TRUE (engine.builder.buildFailed);
        EXPECT_FALSE (engine.builder.buildReady);
        EXPECT_FALSE (engine.builder.silenced);
        EXPECT_TRUE (engine.live.builtOk);
        EXPECT_EQ (engine.live.devices.size(), 1u);
        *gate = nullptr;
    }

    engine.addDevice (gainLin, 2, 0); // a document writer: the read lock was let go
    EXPECT_TRUE (engine.build());
    EXPECT_TRUE (engine.takeOverAndPlay());
    EXPECT_EQ (engine.live.devices.size(), 3u);
}

// A graph needing more room than the live state reserved: the builder grows the room in silence,
// so the take-over still copies without allocating.
TEST (RuntimeBuilder, AGraphBeyondTheReservedRoomIsTakenOverWithoutAllocating)
{
    // One sample late, so each link of a chain of them starts a delay group of its own.
    struct LateSource : ProbeSource
    {
        // An envelope follower that reports one sample of latency at any rate.
        LateSource() : ProbeSource (SourceType::envelopeFollower) {}
        double getLatencySamples (double) const override { return 1.0; }
    };

    BuilderHarness engine;
    engine.requested.latencyCompensationMode = 2;
    ASSERT_TRUE (engine.build());
    ASSERT_TRUE (engine.takeOverAndPlay());

    // Six more groups than the live state reserves, so the staged graph outgrows the reserve.
    constexpr int chainLength = RuntimeState::reservedDelayGroups + 6;
    std::vector<LateSource*> chain;

    for (int i = 0; i < chainLength; ++i)
    {
        const juce::ReferenceCountedObjectPtr<LateSource> source (new LateSource());
        engine.doc.document.getModSources().addElement (source.get());
        chain.push_back (source.get());
    }

    // Each source feeds the next one's input, so each link adds one sample of latency.
    for (size_t i = 1; i < chain.size(); ++i)
        engine.doc.addAssignment (uuidOf (*chain[i - 1]), uuidOf (*chain[i]->input));

    engine.reports.reset();
    engine.builder.requestBuild (engine.requested);
    // Growing the reserve needs silence: the builder waits with needsSilence set until the test
    // sets silenced, as the runtime would.
    ASSERT_TRUE (eventually ([&] { return engine.builder.needsSilence.load(); }));
    engine.builder.silenced = true;
    ASSERT_TRUE (engine.waitForReport());
    ASSERT_EQ (engine.reports.finished, 1);
    ASSERT_GT (engine.staged.delayGroups.size(), (size_t) RuntimeState::reservedDelayGroups);

    {
        const quorvane::test::AllocationCounter counter;
        EXPECT_TRUE (engine.builder.takeOverBuild());
        EXPECT_EQ (counter.allocations(), 0);
    }

    EXPECT_EQ (engine.live.delayGroups, engine.staged.delayGroups);
    // Each voice gets one tempo list per delay group.
    EXPECT_EQ (engine.live.voiceStates[0].tempoLists.size(), engine.staged.delayGroups.size());
}

TEST (RuntimeBuilder, TheAudioThreadNeverWaitsForTheBuilderLock)
{
    BuilderHarness engine;
    ASSERT_TRUE (engine.build());

    juce::WaitableEvent locked, release;
    std::thread holder ([&]
    {
        // Holds the builder lock from another thread until released, for at most 5 seconds.
        const juce::ScopedLock sl (engine.builder.getLock());
        locked.signal();
        release.wait (5000);
    });

    ASSERT_TRUE (locked.wait (5000));
    // All three calls give up at once while the lock is held instead of waiting, and the flags
    // they would change stay as they were.
    EXPECT_FALSE (engine.builder.takeOverBuild());
    EXPECT_FALSE (engine.builder.leaveSilence());
    EXPECT_FALSE (engine.builder.requestBuild (engine.requested, false));
    EXPECT_TRUE (engine.builder.buildReady);
    EXPECT_TRUE (engine.builder.silenced);
    release.signal();
    holder.join();

    // Once the lock is free, the same build is still ready, and both the take-over and leaving
    // silence go through.
    EXPECT_TRUE (engine.builder.takeOverBuild());
    EXPECT_TRUE (engine.builder.leaveSilence());
}

TEST (RuntimeBuilder, ARequestDuringCompileAbandonsThatBuild)
{
    BuilderHarness engine;
    auto& device = engine.addDevice (gainLin, 0, 0);

    CompileGate gate (device);

    engine.reports.reset();
    engine.builder.requestBuild (engine.requested);
    ASSERT_TRUE (gate.compiling.wait (quorvane::test::hangGuardMs));

    // A second request, with a block capacity of 1024, arrives while the first build is held in
    // compile.
    engine.requested.blockCapacity = 1024;
    engine.builder.requestBuild (engine.requested);
    gate.release.signal();

    ASSERT_TRUE (engine.waitForReport());
    // Idle after its report: no build is left that could report as well.
    EXPECT_FALSE (engine.builder.buildRunning || engine.builder.buildRequested);
    EXPECT_EQ (engine.reports.finished, 1);
    EXPECT_EQ (engine.reports.failed, 0);
    // One finished report, no failure, and a staged capacity of 1024: the held build was dropped
    // without reporting, and the newer one was built in its place.
    EXPECT_EQ (engine.staged.blockCapacity, 1024);
}

TEST (RuntimeBuilder, AFinishedBuildNotTakenOverIsDiscardedByANewerOne)
{
    BuilderHarness engine;
    auto& device = engine.addDevice (gainLin, 0, 0);
    ASSERT_TRUE (engine.build());
    ASSERT_TRUE (engine.builder.buildReady);

    CompileGate gate (device);

    engine.reports.reset();
    engine.requested.blockCapacity = 1024;
    engine.builder.requestBuild (engine.requested);
    ASSERT_TRUE (gate.compiling.wait (quorvane::test::hangGuardMs));

    // The newer build owns the staged state now: the older one can no longer be taken over.
    EXPECT_FALSE (engine.builder.buildReady);
    EXPECT_FALSE (engine.builder.takeOverBuild());
    gate.release.signal();

    ASSERT_TRUE (engine.waitForReport());
    EXPECT_TRUE (engine.builder.takeOverBuild());
    // The newer build, with its capacity of 1024, is the one taken over.
    EXPECT_EQ (engine.live.blockCapacity, 1024);
}

TEST (RuntimeBuilder, FewerVoicesWaitForSilenceMoreVoicesDoNot)
{
    BuilderHarness engine;
    auto& device = engine.addDevice (gainLin, 0, 0);
    engine.setVoices (4);
    ASSERT_TRUE (engine.build());
    engine.takeOverAndPlay();
    // Voice 1's instance, kept to check below that growing the voice count keeps the existing
    // instances.
    auto& kept = probeOf (device, 1);

    engine.setVoices (2);
    engine.reports.reset();
    engine.builder.requestBuild (engine.requested);
    ASSERT_TRUE (eventually ([&] { return engine.builder.needsSilence.load(); }));
    // Still 4 instances and no report: nothing is removed until silence.
    EXPECT_EQ (device.getNumRuntimeInstances(), 4);
    EXPECT_EQ (engine.reports.finished + engine.reports.failed, 0);

    // The runtime silences the output; the retried build then completes.
    engine.builder.silenced = true;
    ASSERT_TRUE (engine.waitForReport());
    EXPECT_EQ (engine.reports.finished, 1);
    EXPECT_EQ (device.getNumRuntimeInstances(), 2);
    EXPECT_FALSE (engine.live.builtOk); // the old graph's units are gone: it may not play again
    // The live graph cannot play, so only a take-over can end the silence.
    EXPECT_FALSE (engine.builder.leaveSilence());
    engine.takeOverAndPlay();
    EXPECT_FALSE (engine.builder.silenced);
    EXPECT_FALSE (engine.builder.needsSilence);

    // More voices: new instances are bound and prepared while the old graph plays.
    engine.setVoices (4);
    ASSERT_TRUE (engine.build());
    EXPECT_FALSE (engine.builder.needsSilence);
    EXPECT_EQ (device.getNumRuntimeInstances(), 4);
    EXPECT_EQ (&probeOf (device, 1), &kept);
    EXPECT_EQ (kept.prepares, 1);
    // The new instance for voice 3 is prepared once and bound to its own voice context and to the
    // engine context.
    EXPECT_EQ (probeOf (device, 3).prepares, 1);
    EXPECT_EQ (probeOf (device, 3).voiceContext, &engine.voiceContexts[3]);
    EXPECT_EQ (probeOf (device, 3).context, &engine.context);
}

// Voices added while playing start their note rings from scratch, which the engine processor is
// writing: only a silenced engine may have them grown to the delay groups.
TEST (RuntimeBuilder, MoreVoicesWaitForSilenceWhileTheirNoteRingsAreShorterThanTheDelays)
{
    BuilderHarness engine;
    engine.requested.latencyCompensationMode = 2;
    engine.setVoices (2);
    const AlignedPair pair (engine, 300);
    ASSERT_TRUE (engine.build());
    engine.takeOverAndPlay();
    // Voice 3 lies beyond the 2 voices in use, so its note ring has its minimal size of 1.
    ASSERT_EQ (engine.live.voiceStates[3].getNoteRingSize(), 1);

    engine.setVoices (4);
    engine.reports.reset();
    engine.builder.requestBuild (engine.requested);
    ASSERT_TRUE (eventually ([&] { return engine.builder.needsSilence.load(); }));
    EXPECT_EQ (engine.reports.finished + engine.reports.failed, 0);
    // The ring stays at 1 while the builder waits, since the engine may still be writing it.
    EXPECT_EQ (engine.live.voiceStates[3].getNoteRingSize(), 1);

    engine.builder.silenced = true;
    ASSERT_TRUE (engine.waitForReport());
    EXPECT_EQ (engine.reports.finished, 1);

    // After the silence, every voice's ring holds latency + 1 = 301 entries.
    for (int v = 0; v < 4; ++v)
        EXPECT_EQ (engine.live.voiceStates[(size_t) v].getNoteRingSize(), 301) << v;
}

TEST (RuntimeBuilder, AutomaticCompensationSizesHistoryAndEventRings)
{
    for (const int latency : { 1000, 300 })
    {
        BuilderHarness engine;
        engine.requested.latencyCompensationMode = 2;
        engine.setVoices (2);
        const AlignedPair pair (engine, latency);
        ASSERT_TRUE (engine.build());

        for (int v = 0; v < 2; ++v)
        {
            auto& delayed = probeOf (pair.b, v);
            const auto& ring = delayed.audioHistory[0];
            // b's history ring rounds the latency up to a power of two: 1000 gives 1024 and 300
            // gives 512.
            EXPECT_EQ (ring.getCapacity(), latency == 1000 ? 1024 : 512);
            EXPECT_EQ (ring.getNumChannels(), 2);
            EXPECT_EQ (delayed.getActiveRings(), std::vector<HistoryRingBuffer*> { &delayed.audioHistory[0] });
            // a carries the latency itself, so it needs no history ring.
            EXPECT_TRUE (probeOf (pair.a, v).getActiveRings().empty());

            // Note rings of the voices in use hold latency + 1 entries, 1001 or 301, and writing
            // starts at index 0; voice 2, unused, keeps 1.
            EXPECT_EQ (engine.live.voiceStates[(size_t) v].getNoteRingSize(), latency + 1);
            EXPECT_EQ (engine.live.voiceStates[(size_t) v].getNoteWriteIndex(), 0);
        }

        EXPECT_EQ (engine.live.voiceStates[2].getNoteRingSize(), 1);
        EXPECT_EQ (engine.live.getTransportRingSize(), latency + 1);
        // Two delay groups, at 0 and at the latency, and the host is told the same latency.
        EXPECT_EQ (engine.staged.delayGroups, (std::vector<int> { 0, latency }));
        EXPECT_TRUE (engine.staged.needsReset);
        EXPECT_EQ (engine.reports.lastLatency, latency);
    }
}

TEST (RuntimeBuilder, HistoryRingsBeyondTheCapFailBeforeAnythingIsAllocated)
{
    // One ring of more than the cap (delay x channels), and two rings that fit alone but not together.
    struct Case { double latency; int pairs; };
    // One pair at 11520001 samples, or two pairs at 6000000 that would fit singly; the cap applies
    // to all rings together.
    for (const auto& k : { Case { 11520001.0, 1 }, Case { 6000000.0, 2 } })
    {
        BuilderHarness engine;
        engine.requested.latencyCompensationMode = 2;
        std::vector<std::unique_ptr<AlignedPair>> pairs;

        for (int i = 0; i < k.pairs; ++i)
            pairs.push_back (std::make_unique<AlignedPair> (engine, k.latency, 2 * i));

        EXPECT_FALSE (engine.build());

        for (const auto& pair : pairs)
        {
            ASSERT_EQ (pair->b.getNumRuntimeInstances(), 1);
            // The build still records b's port delay, but the ring keeps its capacity of 1 and the
            // transport ring its size of 1.
            EXPECT_EQ (pair->b.buildRecord.audioPortDelays[0], k.latency);
            EXPECT_EQ (probeOf (pair->b).audioHistory[0].getCapacity(), 1);
        }

        EXPECT_EQ (engine.live.getTransportRingSize(), 1);
    }
}

TEST (RuntimeBuilder, UnitsArePreparedOnceWithAnIndexFromTheirPlaceAndVoice)
{
    BuilderHarness engine;
    engine.setVoices (2);
    auto& device = engine.addDevice (gainLin, 2, 3);
    engine.addSource (SourceType::midiVelocity);
    auto& source = engine.addSource (SourceType::midiKey);
    ASSERT_TRUE (engine.build());

    for (int v = 0; v < 2; ++v)
    {
        // For row 2, column 3: (128 + 128 + 3) times 64 + v gives 16576 for voice 0 and 16577 for
        // voice 1, and the midiKey source gives 262208 + v.
        EXPECT_EQ (probeOf (device, v).unitIndex, (128 + 2 * 64 + 3) * 64 + v);
        EXPECT_EQ (probeOf (source, v).unitIndex, 262144 + 64 + v);
        EXPECT_EQ (probeOf (device, v).prepares, 1);
        EXPECT_EQ (probeOf (device, v).initialises, 1);
        EXPECT_EQ (probeOf (device, v).preparedRate, 48000.0);
        EXPECT_TRUE (probeOf (device, v).prepared);
    }

    engine.takeOverAndPlay();
    ASSERT_TRUE (engine.build());
    // A rebuild while playing prepares nothing again.
    EXPECT_EQ (probeOf (device).prepares, 1);

    // Another rate waits for silence, then prepares everything again without initialising it.
    engine.takeOverAndPlay();
    engine.requested.sampleRate = engine.requested.engineRate = 96000.0;
    engine.reports.reset();
    engine.builder.requestBuild (engine.requested);
    ASSERT_TRUE (eventually ([&] { return engine.builder.needsSilence.load(); }));
    engine.builder.silenced = true;
    ASSERT_TRUE (engine.waitForReport());
    EXPECT_FALSE (engine.builder.leaveSilence()); // the old graph's units are prepared anew: it may not play again
    // Prepared a second time, at 96000, but initialised only once; the staged state asks for a
    // reset.
    EXPECT_EQ (probeOf (device).prepares, 2);
    EXPECT_EQ (probeOf (device).initialises, 1);
    EXPECT_EQ (probeOf (device).preparedRate, 96000.0);
    EXPECT_TRUE (engine.staged.needsReset);
}

TEST (RuntimeBuilder, OversamplingReportsTheFilterLatencyToTheHost)
{
    struct Case { int exponent, mode; float ms; int hostLatency; double engineLatency; };
    // Each case gives the oversampling exponent, the compensation mode and milliseconds, and the
    // latencies expected for the host and the engine.
    const Case cases[] {
        { 1, 1, 10.0f, 495, 960.0 },
        { 2, 0, 0.0f, 7, 0.0 },
        { 1, 2, 0.0f, 47, 64.0 }, // the input bus carries the interpolator's delay
    };

    for (const auto& k : cases)
    {
        BuilderHarness engine;
        engine.setOversampling (k.exponent);
        engine.requested.latencyCompensationMode = k.mode;
        engine.requested.latencyCompensationMs = k.ms;
        auto& device = engine.addDevice (gainLin, 0, 0);
        device.inputs[0] = PortConnection::main;
        device.outputs[0] = PortConnection::main;
        ASSERT_TRUE (engine.build());

        EXPECT_EQ (engine.reports.lastLatency, k.hostLatency);
        EXPECT_EQ (engine.staged.engineLatency, k.engineLatency);
        ASSERT_NE (engine.builder.getOversampler(), nullptr);
        // The staged state plays through the builder's own oversampler.
        EXPECT_EQ (engine.staged.oversampler, engine.builder.getOversampler());
        EXPECT_GE (engine.builder.getOversampler()->getMaxExponent(), k.exponent);
        // Devices are prepared at the oversampled rate: 96000 for exponent 1 and 192000 for
        // exponent 2.
        EXPECT_EQ (probeOf (device).preparedRate, 48000.0 * (1 << k.exponent));
    }
}

TEST (RuntimeBuilder, GrowingTheOversamplerItPlaysThroughWaitsForSilence)
{
    BuilderHarness engine;
    engine.setOversampling (1);
    ASSERT_TRUE (engine.build());
    engine.takeOverAndPlay();

    engine.setOversampling (2);
    engine.reports.reset();
    engine.builder.requestBuild (engine.requested);
    ASSERT_TRUE (eventually ([&] { return engine.builder.needsSilence.load(); }));
    // Until silence comes, the oversampler the live graph plays through keeps its exponent of 1.
    EXPECT_EQ (engine.builder.getOversampler()->getMaxExponent(), 1);

    engine.builder.silenced = true;
    ASSERT_TRUE (engine.waitForReport());
    EXPECT_EQ (engine.builder.getOversampler()->getMaxExponent(), 2);
}

TEST (RuntimeBuilder, AUnitRemovedInSilenceLosesItsRuntimeUnitsAndTheLiveGraph)
{
    BuilderHarness engine;
    auto& device = engine.addDevice (gainLin, 0, 0);
    // Holds a reference, so the removed device can still be queried after the document lets it go.
    const DataModelUnitBase::Ptr keepAlive (&device);
    ASSERT_TRUE (engine.build());
    engine.takeOverAndPlay();

    // Released by the host: silent, but the live graph would resume as it is.
    engine.builder.silenced = true;
    AttachedDocument::removeUnit (engine.doc.document.getDevices(), device);
    ASSERT_TRUE (engine.build());

    EXPECT_EQ (device.getNumRuntimeInstances(), 0);
    // The live graph still points at the removed device's units, so leaving silence is refused
    // until the new build is taken over.
    EXPECT_FALSE (engine.builder.leaveSilence());
    EXPECT_TRUE (engine.builder.silenced);

    engine.builder.takeOverBuild();
    EXPECT_TRUE (engine.builder.leaveSilence());
}

TEST (RuntimeBuilder, AWriterHoldingTheDocumentMayRequestBuildsWhileTheBuilderWaitsForIt)
{
    BuilderHarness engine;

    {
        const juce::ScopedWriteLock writing (engine.doc.document.getLock());
        engine.reports.reset();
        engine.builder.requestBuild (engine.requested);
        ASSERT_TRUE (eventually ([&] { return engine.builder.buildRunning.load(); })); // waiting for the document
        engine.builder.requestBuild (engine.requested); // takes the builder lock
        // The second request returns while the writer still holds the document, and nothing has
        // been reported yet.
        EXPECT_EQ (engine.reports.finished, 0);
    }

    EXPECT_TRUE (engine.waitForReport());
    // Both requests end in a single finished report.
    EXPECT_EQ (engine.reports.finished, 1);
}

TEST (RuntimeBuilder, DestructionEndsABuildWaitingForTheDocument)
{
    BuilderHarness engine;
    auto builder = std::make_unique<RuntimeBuilder> (engine.doc.document, engine.staged, engine.live, BuilderHarness::maxVoices);
    builder->silenced = true;

    juce::WaitableEvent destroyed;
    std::thread destroying;

    {
        const juce::ScopedWriteLock writing (engine.doc.document.getLock());
        builder->requestBuild (engine.requested);
        ASSERT_TRUE (eventually ([&] { return builder->buildRunning.load(); }));

        // The builder waits for the read lock, and leaves when asked to exit, while the writer
        // still holds the document.
        destroying = std::thread ([&] { builder.reset(); destroyed.signal(); });
        // Destruction must finish within the hang guard while the document is still locked; the
        // join comes only after the writer lets go.
        EXPECT_TRUE (destroyed.wait (quorvane::test::hangGuardMs));
    }

    destroying.join();
}
} // namespace tarvex::test
