/*
 * Drives the engine voice allocator against a four-voice runtime state, advancing each voice's
 * note ring and age one sample at a time as the engine processor would. The tests cover the
 * note-on event and key frequency, and stealing of the oldest voice with ties going to the lowest
 * index. They also check the limit set by the voices in use, that stopping clears every ring slot
 * a delayed group could read, single-voice behaviour in always-on mode, and which voice is
 * displayed after note-offs.
 */
#include "datamodel/DataModelSynthControl.h"
#include "runtime/EngineVoiceAllocator.h"
#include "runtime/RuntimeState.h"

#include <gtest/gtest.h>

namespace tarvex::test
{
namespace
{
// Four voices in use, each with a note ring of eight samples and delay groups 0 and 5.
struct Voices
{
    // The voicing mode is written straight into the committed value. A ring of eight lets events
    // be read back at delays 0 to 7.
    explicit Voices (int voicingMode)
    {
        control.getVoicingMode().committedValue = voicingMode;
        state.voices = 4;

        for (auto& record : state.voiceStates)
        {
            record.setNoteRingSize (8);
            record.setDelayGroups ({ 0, 5 });
        }
    }

    // The event in the voice's current ring slot, the one the allocator writes for this sample.
    const NoteEvent& event (int voice) { return state.voiceStates[(size_t) voice].currentNoteEvent(); }

    // The engine processor's end of a sample: the rings advance and the voices age.
    void advance (int samples = 1)
    {
        // Each sample, every voice's ring advances, and only active voices age by one. The
        // stealing tests depend on those ages.
        for (int s = 0; s < samples; ++s)
        {
            for (int v = 0; v < voices.size(); ++v)
            {
                state.voiceStates[(size_t) v].advanceNoteRing();

                if (voices[v].active)
                    ++voices[v].age;
            }
        }
    }

    std::vector<bool> active() const
    {
        std::vector<bool> result;

        for (int v = 0; v < voices.size(); ++v)
            result.push_back (voices[v].active);

        return result;
    }

    // Control and state are declared before the allocator, which is built from both, so both exist
    // when it is constructed.
    DataModelSynthControl control { "control" };
    RuntimeState state { 4 };
    EngineVoiceAllocator voices { control, state };
};
} // namespace

TEST (EngineVoiceAllocator, StartingANoteWritesTheVoicesEvent)
{
    Voices v (DataModelSynthControl::poly);
    v.voices.noteOn (60, 0.5f, true);

    const auto& voice = v.voices[0];
    EXPECT_TRUE (voice.active && voice.held);
    EXPECT_EQ (voice.key, 60);
    // Key 60 is nine semitones below key 69: 440 x 2^(-9/12) = 261.6256 Hz.
    EXPECT_NEAR (voice.frequency, 261.6256, 1e-4);
    EXPECT_EQ (EngineVoice::frequencyOfKey (69), 440.0);

    const auto& event = v.event (0);
    EXPECT_TRUE (event.voiceStarted && event.noteOn && event.trigger && ! event.noteOff);
    EXPECT_EQ (event.note.key, 60);
    EXPECT_EQ (event.note.velocity, 0.5f);
    EXPECT_EQ (event.note.frequency, voice.frequency);
    EXPECT_TRUE (v.voices[0].voiceContext.isDisplayedVoice);
    // The runtime record points at the voice's own context, not a copy.
    EXPECT_EQ (v.state.voiceStates[0].voiceContext, &v.voices[0].voiceContext);
}

TEST (EngineVoiceAllocator, AFifthNoteStealsTheOldestVoice)
{
    {
        SCOPED_TRACE ("equal ages: voice 1");
        Voices v (DataModelSynthControl::poly);

        for (const int key : { 60, 62, 64, 65 })
            v.voices.noteOn (key, 1.0f, true);

        // All four notes started in the same sample, so after one advance each has age 1. The tie
        // goes to voice 0.
        v.advance();
        v.voices.noteOn (67, 1.0f, true);
        EXPECT_EQ (v.voices[0].key, 67);
        EXPECT_EQ (v.voices.getDisplayedVoice(), 0);
        EXPECT_TRUE (v.event (0).voiceStarted); // restarted from idle
    }
    {
        SCOPED_TRACE ("different ages: the oldest");
        Voices v (DataModelSynthControl::poly);
        v.voices.noteOn (60, 1.0f, true);
        v.advance (3);
        v.voices.noteOn (62, 1.0f, true);
        v.advance (3);
        v.voices.noteOn (64, 1.0f, true);
        v.voices.noteOn (65, 1.0f, true);
        v.advance();

        // By now voice 0 has aged 7, voice 1 has aged 4, and voices 2 and 3 have aged 1. Cutting
        // voice 0 to 2 leaves voice 1 as the oldest.
        v.voices[0].age = 2; // voice 2 is now the oldest
        v.voices.noteOn (67, 1.0f, true);
        EXPECT_EQ (v.voices[1].key, 67);
        EXPECT_EQ (v.voices[0].key, 60);
        EXPECT_EQ (v.voices.getDisplayedVoice(), 1);
        EXPECT_TRUE (v.voices[1].voiceContext.isDisplayedVoice);
        EXPECT_FALSE (v.voices[0].voiceContext.isDisplayedVoice);
    }
}

TEST (EngineVoiceAllocator, OnlyTheVoicesInUseAreAllocated)
{
    Voices v (DataModelSynthControl::poly);
    // Only two voices are in use. The third note compares voice 0 (age 2) with voice 1 (age 1) and
    // steals voice 0, while voices 2 and 3 never start.
    v.state.voices = 2;

    for (const int key : { 60, 62, 64 })
    {
        v.voices.noteOn (key, 1.0f, true);
        v.advance();
    }

    EXPECT_EQ (v.active(), (std::vector<bool> { true, true, false, false }));
    EXPECT_EQ (v.voices[0].key, 64); // the oldest of the two was stolen
}

TEST (EngineVoiceAllocator, StoppingAVoiceClearsEveryEventADelayedGroupWouldStillSee)
{
    Voices v (DataModelSynthControl::poly);
    v.voices.noteOn (60, 1.0f, true);
    v.advance (2);
    v.voices.noteOff (60);
    v.advance (2);

    auto& record = v.state.voiceStates[0];
    // The note-on was written four samples ago and the note-off two samples ago, both still inside
    // the eight-slot ring.
    ASSERT_TRUE (record.noteEventForDelay (4).noteOn);
    ASSERT_TRUE (record.noteEventForDelay (2).noteOff);

    v.voices.stopAll();
    EXPECT_FALSE (v.voices[0].active || v.voices[0].held);
    EXPECT_EQ (record.getNoteWriteIndex(), 0);

    // No note-off, and nothing left for the delayed group to replay.
    for (int delay = 0; delay < record.getNoteRingSize(); ++delay)
        EXPECT_FALSE (record.noteEventForDelay (delay).hasAnyFlag()) << delay;

    // A stolen voice likewise keeps only the new note's event.
    for (const int key : { 60, 62, 64, 65 })
        v.voices.noteOn (key, 1.0f, true);

    v.advance (3);
    // All four voices have age 3, so voice 0 is stolen. Only delay 0 may hold an event, the new
    // note's.
    v.voices.noteOn (67, 1.0f, true);

    for (int delay = 1; delay < record.getNoteRingSize(); ++delay)
        EXPECT_FALSE (record.noteEventForDelay (delay).hasAnyFlag()) << delay;
}

TEST (EngineVoiceAllocator, MonoPlaysVoiceOneAndKeepsAContinuousNote)
{
    Voices v (DataModelSynthControl::alwaysOn);
    // Without a trigger, always-on mode activates voice 0 but neither holds it nor flags a
    // trigger.
    v.voices.noteOn (69, 1.0f, false);
    EXPECT_TRUE (v.voices[0].active);
    EXPECT_FALSE (v.voices[0].held);
    EXPECT_FALSE (v.event (0).trigger);
    v.advance();

    v.voices.noteOn (69, 1.0f, false); // the same key without a trigger: nothing
    EXPECT_FALSE (v.event (0).hasAnyFlag());

    v.voices.noteOn (69, 0.7f, true); // a trigger restarts it, without a voice start
    EXPECT_TRUE (v.event (0).trigger && v.event (0).noteOn && ! v.event (0).voiceStarted);
    EXPECT_TRUE (v.voices[0].held);
    v.advance();

    // A second key in this mode starts no other voice.
    v.voices.noteOn (72, 1.0f, true);
    EXPECT_EQ (v.active(), (std::vector<bool> { true, false, false, false }));
    v.advance();

    v.voices.noteOff (50); // any key releases it
    EXPECT_TRUE (v.event (0).noteOff);
    EXPECT_FALSE (v.voices[0].held);
    EXPECT_TRUE (v.voices[0].active);
}

TEST (EngineVoiceAllocator, AVoiceStartedTwiceInOneSampleStillStartsFromIdle)
{
    Voices v (DataModelSynthControl::alwaysOn);
    v.voices.noteOn (69, 1.0f, false);
    // The second call in the same sample keeps the voiceStarted flag from the first and overwrites
    // the key.
    v.voices.noteOn (60, 1.0f, true);

    const auto& event = v.event (0);
    EXPECT_TRUE (event.voiceStarted && event.noteOn && event.trigger);
    EXPECT_EQ (event.note.key, 60);
}

TEST (EngineVoiceAllocator, NoteOffReleasesHeldVoicesOfTheKeyAndShowsTheYoungestHeldVoice)
{
    Voices v (DataModelSynthControl::poly);
    v.voices.noteOn (60, 1.0f, true);
    v.advance (4);
    v.voices.noteOn (62, 1.0f, true);
    v.advance (2);
    v.voices.noteOn (64, 1.0f, true);
    v.advance();
    // The voices have aged 7, 3 and 1, and the displayed voice is the youngest, voice 2.
    ASSERT_EQ (v.voices.getDisplayedVoice(), 2);

    // A note-off flags only the voice holding that key.
    v.voices.noteOff (64);
    EXPECT_TRUE (v.event (2).noteOff);
    EXPECT_FALSE (v.event (0).noteOff || v.event (1).noteOff);
    EXPECT_EQ (v.voices.getDisplayedVoice(), 1); // voice 2: held and younger than voice 1

    v.advance();
    v.voices.noteOff (62);
    EXPECT_EQ (v.voices.getDisplayedVoice(), 0);

    // Nothing held: the displayed voice stays.
    v.advance();
    v.voices.noteOff (60);
    EXPECT_EQ (v.voices.getDisplayedVoice(), 0);

    // releaseAll gives every active voice a note-off.
    v.advance();
    v.voices.noteOn (65, 1.0f, true);
    // Voices released earlier are still active, so they receive another note-off.
    v.voices.releaseAll();

    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (v.event (i).noteOff, v.voices[i].active) << i;
}
} // namespace tarvex::test
