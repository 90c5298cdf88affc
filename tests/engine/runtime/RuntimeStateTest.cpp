/*
 * Checks RuntimeState and RuntimeVoiceState on their own. It covers their defaults, what a copy
 * takes over and what it leaves alone, and how events written into the note and transport rings
 * reach each delay group that many samples later. It also checks that references retired at
 * take-over stay alive until they are released. EventLog records which event operation ran at
 * which sample and which note and transport it saw. fillAsBuilt sets a state up as a finished
 * build, so take-over tests can compare the copy with its source. AllocationCounter scopes assert
 * that dispatch, delivery, retirement and the take-over copy allocate nothing.
 */
#include "runtime/EngineContext.h"
#include "runtime/RuntimeAudioBusUnitBase.h"
#include "runtime/RuntimeState.h"
#include "runtime/SynthUnitBase.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarvex::test
{
namespace
{
    using quorvane::test::AllocationCounter;

    // A unit that logs the sample at which its event operations run, with what it saw then.
    struct EventLog : SynthUnitBase
    {
        // Reserved up front so that logging inside an AllocationCounter scope never allocates; the
        // tests log far fewer than 256 entries.
        EventLog() { entries.reserve (256); }

        struct Entry
        {
            int command;
            int sample;
            int key;        // -1 without a current note
            double bpm;     // 0 without a transport
        };

        void log (int command)
        {
            // The note and transport pointers are set only while lists run, so they are read at
            // the moment of each call. Without one, -1 or 0 is logged.
            const auto* note = voiceContext != nullptr ? voiceContext->currentNote : nullptr;
            const auto* transport = context != nullptr ? context->transport : nullptr;
            entries.push_back ({ command, sample, note != nullptr ? note->key : -1, transport != nullptr ? transport->bpm : 0.0 });
        }

        void resetState() override { log (CommandIndex::resetState); }
        void noteOn() override { log (CommandIndex::noteOn); }
        void noteOff() override { log (CommandIndex::noteOff); }
        void updateKey() override { log (CommandIndex::updateKey); }
        void updateTempo() override { log (CommandIndex::updateTempo); }

        std::vector<Entry> entries;
        int sample = 0;
    };

    // Any ref-counted unit serves; the tests only compare pointers and reference counts.
    DataModelUnitBase::Ptr makeUnit() { return new RuntimeAudioBusUnit ("Mix Bus 1", false); }

    RuntimeState::AssignmentPtr makeAssignment() { return new DataModelModAssignment (juce::ValueTree()); }

    SynthCommandList listWith (SynthUnitBase& unit, int command)
    {
        SynthCommandList list;
        list.addUnitCommand (unit, command);
        return list;
    }

    // A built state as the builder leaves it: settings, lists, references, two delay groups.
    void fillAsBuilt (RuntimeState& state, SynthUnitBase& unit, int numVoices)
    {
        state.sampleRate = 48000.0;
        state.engineRate = 96000.0;
        state.oversamplingExponent = 1;
        state.oversamplingFactor = 2;
        state.mainChannels = 2;
        state.sideChainChannels = 1;
        state.blockCapacity = 512;
        state.hostLatency = 47.0;
        state.engineLatency = 94.0;
        state.latencyCompensationMode = 2;
        state.voices = numVoices;
        state.polyphonic = true;
        state.builtOk = true;
        state.needsReset = true;
        // Lists are indexed per delay group, so tempoLists[1] below belongs to the 64-sample
        // group.
        state.setDelayGroups ({ 0, 64 });
        state.perSampleList = listWith (unit, CommandIndex::process);
        state.tempoLists[1] = listWith (unit, CommandIndex::updateTempo);
        state.devices.push_back (makeUnit());
        state.modulationSources.push_back (makeUnit());
        state.modulationAssignments.push_back (makeAssignment());

        // Only the first numVoices voice records get a list, as a build with that many voices
        // would leave them.
        for (int v = 0; v < numVoices; ++v)
            state.voiceStates[(size_t) v].perSampleList = listWith (unit, CommandIndex::process);
    }
} // namespace

TEST (RuntimeState, StartsAsAnUnpreparedEngine)
{
    const RuntimeState state (4);

    EXPECT_EQ (state.getMaxVoices(), 4);
    EXPECT_EQ (state.voices, 1);
    EXPECT_EQ (state.oversamplingFactor, 1);
    EXPECT_EQ (state.sampleRate, 0.0);
    EXPECT_EQ (state.context, nullptr);
    EXPECT_FALSE (state.builtOk);
    // A one-slot ring at write index 0 can only serve delay 0. It holds a default event at 120 BPM
    // that is not pending.
    EXPECT_EQ (state.getTransportRingSize(), 1);
    EXPECT_EQ (state.getTransportWriteIndex(), 0);
    EXPECT_FALSE (state.transportEventForDelay (0).pending);
    EXPECT_EQ (state.transportEventForDelay (0).info.bpm, 120.0);

    for (const auto& voice : state.voiceStates)
    {
        EXPECT_EQ (voice.getNoteRingSize(), 1);
        EXPECT_EQ (voice.gainBus, nullptr);
        EXPECT_EQ (voice.voiceContext, nullptr);
        const auto& event = voice.noteEventForDelay (0);
        EXPECT_FALSE (event.hasAnyFlag());
        EXPECT_EQ (event.note.frequency, 440.0);
    }
}

TEST (RuntimeState, TakeOverCopiesTheGraphButKeepsTheLiveRingsAndContext)
{
    SynthUnitBase unit;
    EngineContext context;
    VoiceContext voiceContexts[4];

    RuntimeState staged (4), live (4);
    fillAsBuilt (staged, unit, 2);

    // The live state's own rings, written to by the engine processor.
    live.context = &context;
    // Ring size 10 and two advances leave the write index at 2; the copy must keep both.
    live.setTransportRingSize (10);
    live.advanceTransportRing();
    live.advanceTransportRing();
    live.currentTransportEvent() = { true, { 90.0, 4.0, true } };

    for (int v = 0; v < 4; ++v)
    {
        auto& voice = live.voiceStates[(size_t) v];
        voice.voiceContext = &voiceContexts[v];
        voice.setNoteRingSize (20 + v);
        voice.advanceNoteRing();
        voice.currentNoteEvent().noteOn = true;
        // A stale list that the copy must replace or clear.
        voice.perSampleList = listWith (unit, CommandIndex::update); // left over from an older graph
    }

    live = staged;

    EXPECT_EQ (live.engineRate, 96000.0);
    EXPECT_EQ (live.oversamplingFactor, 2);
    EXPECT_EQ (live.sideChainChannels, 1);
    EXPECT_EQ (live.hostLatency, 47.0);
    EXPECT_EQ (live.voices, 2);
    EXPECT_TRUE (live.polyphonic);
    EXPECT_TRUE (live.builtOk);
    EXPECT_TRUE (live.needsReset);
    EXPECT_EQ (live.delayGroups, (std::vector<int> { 0, 64 }));
    EXPECT_TRUE (live.perSampleList.sharesContentsWith (staged.perSampleList));
    ASSERT_EQ (live.tempoLists.size(), 2u);
    EXPECT_TRUE (live.tempoLists[1].sharesContentsWith (staged.tempoLists[1]));
    EXPECT_EQ (live.devices, staged.devices);
    EXPECT_EQ (live.modulationAssignments, staged.modulationAssignments);
    // One reference from staged and one from live: the copy shares the devices and does not
    // duplicate them.
    EXPECT_EQ (staged.devices[0]->getReferenceCount(), 2);

    // Never copied: the context and the rings.
    EXPECT_EQ (live.context, &context);
    EXPECT_EQ (live.getTransportRingSize(), 10);
    EXPECT_EQ (live.getTransportWriteIndex(), 2);
    EXPECT_EQ (live.currentTransportEvent().info.bpm, 90.0);

    for (int v = 0; v < 4; ++v)
    {
        SCOPED_TRACE (v);
        const auto& voice = live.voiceStates[(size_t) v];
        EXPECT_EQ (voice.voiceContext, &voiceContexts[v]);
        EXPECT_EQ (voice.getNoteRingSize(), 20 + v);
        // Write index 1 comes from the single advance above, not from staged, whose rings were
        // never advanced.
        EXPECT_EQ (voice.getNoteWriteIndex(), 1);
        EXPECT_TRUE (voice.noteEventForDelay (0).noteOn);

        // Voices beyond the built count carry empty lists.
        EXPECT_EQ (voice.perSampleList.isEmpty(), v >= 2);
        EXPECT_EQ (voice.delayGroups.size(), v < 2 ? 2u : 0u);
    }
}

TEST (RuntimeState, VoiceRecordsBeyondTheSourcesCountAreCleared)
{
    SynthUnitBase unit;
    // Source and target may differ in voice capacity: small holds 2 voice records, large holds 4.
    RuntimeState small (2), large (4);
    fillAsBuilt (large, unit, 4);
    fillAsBuilt (small, unit, 2);
    // An emptied list must come across empty and must not keep large's old list.
    small.voiceStates[0].perSampleList.clear();

    large = small;

    EXPECT_TRUE (large.voiceStates[0].perSampleList.isEmpty());
    EXPECT_FALSE (large.voiceStates[1].perSampleList.isEmpty());

    // large's voices 2 and 3 held lists from its own fill. The copy clears them, since small has
    // no such records.
    for (size_t v = 2; v < 4; ++v)
    {
        EXPECT_TRUE (large.voiceStates[v].perSampleList.isEmpty());
        EXPECT_TRUE (large.voiceStates[v].tempoLists.empty());
        EXPECT_TRUE (large.voiceStates[v].delayGroups.empty());
    }
}

TEST (RuntimeState, VoiceRecordCopiesDifferInWhetherTheRingComesAlong)
{
    SynthUnitBase unit;
    VoiceContext context;
    RuntimeVoiceState original;
    original.voiceContext = &context;
    original.setDelayGroups ({ 0, 5 });
    original.keyLists[1] = listWith (unit, CommandIndex::updateKey);
    original.setNoteRingSize (6);
    original.advanceNoteRing();
    original.currentNoteEvent().trigger = true;

    // Copy construction takes the whole record, the context pointer and note ring included.
    const RuntimeVoiceState constructed (original);
    EXPECT_EQ (constructed.voiceContext, &context);
    EXPECT_EQ (constructed.getNoteRingSize(), 6);
    EXPECT_EQ (constructed.getNoteWriteIndex(), 1);
    EXPECT_TRUE (constructed.noteEventForDelay (0).trigger);
    EXPECT_TRUE (constructed.keyLists[1].sharesContentsWith (original.keyLists[1]));

    RuntimeVoiceState assigned;
    // Assignment takes the lists only, and the target keeps its null context and one-slot ring.
    // Take-over relies on this to keep the live rings.
    assigned = original;
    EXPECT_EQ (assigned.voiceContext, nullptr);
    EXPECT_EQ (assigned.getNoteRingSize(), 1);
    EXPECT_FALSE (assigned.noteEventForDelay (0).trigger);
    EXPECT_TRUE (assigned.keyLists[1].sharesContentsWith (original.keyLists[1]));

    // Clearing leaves the ring alone.
    RuntimeVoiceState cleared (original);
    cleared.clear();
    EXPECT_TRUE (cleared.keyLists.empty());
    EXPECT_TRUE (cleared.delayGroups.empty());
    EXPECT_EQ (cleared.getNoteRingSize(), 6);
    EXPECT_TRUE (cleared.noteEventForDelay (0).trigger);
}

TEST (RuntimeState, NoteEventsReachEachDelayGroupItsDelayLate)
{
    EngineContext engine;
    VoiceContext context;
    EventLog early, late;
    early.bind (engine, &context, 0);
    late.bind (engine, &context, 0);

    RuntimeVoiceState voice;
    voice.voiceContext = &context;
    voice.setDelayGroups ({ 0, 64 });
    // 65 slots hold the current event and the 64 before it, so the 64-sample group can still read
    // an event written 64 samples earlier.
    voice.setNoteRingSize (65);

    // early is wired into delay group 0 only, late into group 1, 64 samples later.
    voice.voiceStartLists[0] = listWith (early, CommandIndex::resetState);
    voice.keyLists[0] = listWith (early, CommandIndex::updateKey);
    voice.triggerLists[0] = listWith (early, CommandIndex::noteOn);
    voice.noteOffLists[0] = listWith (early, CommandIndex::noteOff);
    voice.voiceStartLists[1] = listWith (late, CommandIndex::resetState);
    voice.keyLists[1] = listWith (late, CommandIndex::updateKey);
    voice.triggerLists[1] = listWith (late, CommandIndex::noteOn);
    voice.noteOffLists[1] = listWith (late, CommandIndex::noteOff);

    const AllocationCounter counter;

    for (int sample = 0; sample < 300; ++sample)
    {
        early.sample = late.sample = sample;

        // This event starts the voice, sets key 60 and triggers, as the expected entries below
        // confirm.
        if (sample == 10)
            voice.currentNoteEvent() = { true, false, true, true, { 60, 1.0f, 261.6 } };
        // The note-off also changes the key to 61, which each unit's note-off entry must show.
        if (sample == 100)
        {
            auto& event = voice.currentNoteEvent();
            event.noteOff = true;
            event.note.key = 61;
        }

        voice.dispatchEvents();
        // Dispatch makes the note current only while the lists run.
        EXPECT_EQ (context.currentNote, nullptr);
        voice.advanceNoteRing();
    }

    EXPECT_EQ (counter.allocations(), 0);

    // In order: voice start, key, note off, trigger; the note is current while they run.
    using E = EventLog::Entry;
    const auto expectFor = [] (const EventLog& unit, int delay)
    {
        ASSERT_EQ (unit.entries.size(), 4u);
        const int commands[] { CommandIndex::resetState, CommandIndex::updateKey, CommandIndex::noteOn, CommandIndex::noteOff };
        const int samples[] { 10, 10, 10, 100 };
        const int keys[] { 60, 60, 60, 61 };

        for (size_t i = 0; i < 4; ++i)
        {
            const E& entry = unit.entries[i];
            EXPECT_EQ (entry.command, commands[i]) << i;
            EXPECT_EQ (entry.sample, samples[i] + delay) << i;
            EXPECT_EQ (entry.key, keys[i]) << i;
        }
    };

    expectFor (early, 0);
    // The late unit sees the same four operations 64 samples later: at 74, 74, 74 and 164, all
    // within the 300 samples run.
    expectFor (late, 64);
}

TEST (RuntimeState, TransportReachesEachDelayGroupItsDelayLateInEveryUsedVoice)
{
    EngineContext context;
    EventLog shared, voice0, voice1, unused;
    for (auto* unit : { &shared, &voice0, &voice1, &unused })
        unit->bind (context, nullptr, 0);

    // Capacity 3, but only 2 voices are in use, so voice record 2 must be skipped.
    RuntimeState live (3);
    live.context = &context;
    live.voices = 2;
    // Group 1 is 3 samples late, and a 4-slot ring holds the current event plus the three before
    // it.
    live.setDelayGroups ({ 0, 3 });
    live.setTransportRingSize (4);
    live.tempoLists[1] = listWith (shared, CommandIndex::updateTempo);
    live.voiceStates[0].tempoLists[1] = listWith (voice0, CommandIndex::updateTempo);
    live.voiceStates[1].tempoLists[0] = listWith (voice1, CommandIndex::updateTempo);
    live.voiceStates[2].setDelayGroups ({ 0, 3 }); // lists left from a build with more voices
    live.voiceStates[2].tempoLists[0] = listWith (unused, CommandIndex::updateTempo);

    const AllocationCounter counter;

    for (int sample = 0; sample < 12; ++sample)
    {
        for (auto* unit : { &shared, &voice0, &voice1 })
            unit->sample = sample;

        // A block of four samples: the transport arrives at its first sample.
        if (sample % 4 == 0)
            live.currentTransportEvent() = { true, { 100.0 + sample, 0.0, true } };

        // Each group reads the ring at its own delay: at sample 3, group 1 reads the event written
        // at sample 0.
        live.deliverTransport();
        EXPECT_EQ (context.transport, nullptr);
        live.advanceTransportRing();
    }

    EXPECT_EQ (counter.allocations(), 0);
    // Voice record 2 lies beyond live.voices, so its list never runs, even though it has groups
    // and events to deliver.
    EXPECT_TRUE (unused.entries.empty());

    const auto samplesOf = [] (const EventLog& unit)
    {
        std::vector<std::pair<int, double>> seen;
        for (const auto& e : unit.entries)
            seen.emplace_back (e.sample, e.bpm);
        return seen;
    };

    using Seen = std::vector<std::pair<int, double>>;
    EXPECT_EQ (samplesOf (voice1), (Seen { { 0, 100.0 }, { 4, 104.0 }, { 8, 108.0 } }));
    // The shared list and voice0's group-1 list each see the same BPM as voice1, three samples
    // later.
    EXPECT_EQ (samplesOf (shared), (Seen { { 3, 100.0 }, { 7, 104.0 }, { 11, 108.0 } }));
    EXPECT_EQ (samplesOf (voice0), samplesOf (shared));
}

TEST (RuntimeState, RetiredReferencesOutliveTheTakeOverAndGoOnlyWhenReleased)
{
    SynthUnitBase unit;
    RuntimeState live (4), staged (4), retire (4);
    fillAsBuilt (live, unit, 2);
    fillAsBuilt (staged, unit, 4);

    const DataModelUnitBase::Ptr oldDevice = live.devices[0];
    const RuntimeState::AssignmentPtr oldAssignment = live.modulationAssignments[0];
    // Local copies keep these alive past the take-over, so their reference counts can be checked
    // and the old list can be shown to outlive it.
    const SynthCommandList oldList = live.voiceStates[1].perSampleList;

    // Builder side: room for what the take-overs will retire.
    retire.reserveRetireRoom (live);

    {
        // Audio side: retire, then copy; nothing allocates, nothing is freed.
        const AllocationCounter counter;
        // References move into retire before the copy, so the copy drops no last reference and
        // nothing is destroyed on the audio side.
        live.retireInto (retire);
        live.retireInto (retire);
        live = staged;
        EXPECT_EQ (counter.allocations(), 0);
    }

    // Twice retired, twice held.
    EXPECT_EQ (retire.devices.size(), 2u);
    EXPECT_EQ (retire.modulationSources.size(), 2u);
    EXPECT_EQ (retire.modulationAssignments.size(), 2u);
    // Three references: the local copy and the two retired entries; live's own slot now holds
    // staged's device.
    EXPECT_EQ (oldDevice->getReferenceCount(), 3);
    EXPECT_EQ (oldAssignment->getReferenceCount(), 3);
    EXPECT_EQ (live.devices, staged.devices);

    // Releasing drops both retired references and leaves only the locals.
    retire.releaseRetired();
    EXPECT_EQ (oldDevice->getReferenceCount(), 1);
    EXPECT_EQ (oldAssignment->getReferenceCount(), 1);
    EXPECT_TRUE (retire.devices.empty());
    EXPECT_FALSE (oldList.isEmpty());
}
} // namespace tarvex::test
