#pragma once

#include "RuntimeEvents.h"
#include "SynthCommandList.h"

#include <algorithm>
#include <vector>

namespace tarvex
{
class SynthAudioGainBus;

// The command lists of one voice, and the ring that delays its note events per delay group.
//
// Copy assignment (every take-over) copies the lists, the gain bus and the delay groups but never
// the note ring or the voice context: those belong to the voice that owns this record, so a live
// voice keeps its pending events across take-overs. Copy construction copies everything.
class RuntimeVoiceState
{
public:
    // Room for this many delay groups is reserved, so that a take-over copies without allocating.
    static constexpr int reservedDelayGroups = 64;

    RuntimeVoiceState();
    RuntimeVoiceState (const RuntimeVoiceState& other);
    RuntimeVoiceState& operator= (const RuntimeVoiceState& other);

    // Empties the lists and delay groups and drops the gain bus; the note ring is left alone.
    void clear() noexcept;

    // Builder side: one list per delay group in each per-group array, and a copy of the delays.
    void setDelayGroups (const std::vector<int>& delays);

    // Whether copying other into this record fits the room its arrays have (so copies without
    // allocating), and room for that, made while nothing reads this record.
    bool hasRoomFor (const RuntimeVoiceState& other) const noexcept;
    void reserveRoomFor (const RuntimeVoiceState& other);

    // Audio thread, once per sample for an active voice, before its per-sample list: for every
    // delay group, the note event that reaches it now runs the group's voice-start, key, note-off
    // and trigger lists for the flags it carries, with the voice context pointing at its note.
    void dispatchEvents() noexcept;

    //==============================================================================
    // The note ring: the engine processor writes the current sample's event.
    NoteEvent& currentNoteEvent() noexcept
    {
        quietAdvances = 0;
        return noteRing.current();
    }
    const NoteEvent& noteEventForDelay (int delay) const noexcept { return noteRing.delayed (delay); }

    // After each sample: the next entry becomes current, with its flags cleared.
    void advanceNoteRing() noexcept
    {
        noteRing.advance().clearFlags();
        quietAdvances = std::min (quietAdvances + 1, noteRing.size());
    }

    // A voice that stops, is stolen or is reset: back to entry 0, with the flags of every entry
    // cleared, so that no delayed group replays an event of the note that was playing.
    void restartNoteRing() noexcept;

    // Builder side, while the engine is silenced: a ring of newSize entries, restarted at 0 with
    // every entry's flags cleared.
    void setNoteRingSize (int newSize);

    int getNoteRingSize() const noexcept { return noteRing.size(); }
    int getNoteWriteIndex() const noexcept { return noteRing.getWriteIndex(); }

    // Every command list of the voice, in a fixed order.
    template <typename Function>
    void forEachCommandList (Function&& function) const
    {
        for (const auto* list : { &resetList, &blockUpdateList, &perSampleList, &unmeteredPerSampleList, &publishList })
            function (*list);

        for (const auto* lists : { &voiceStartLists, &keyLists, &triggerLists, &noteOffLists, &tempoLists })
            for (const auto& list : *lists)
                function (list);
    }

    //==============================================================================
    SynthCommandList resetList;       // clear I/O, and initialise units with resettable state
    SynthCommandList blockUpdateList; // per-block commands of the voice's units and targets
    SynthCommandList perSampleList;   // per-sample commands and routes, modulation routes
    SynthCommandList unmeteredPerSampleList; // the same without port-peak tracking, while no meter is read
    SynthCommandList publishList;     // publish commands of units and modulated targets

    // One list per delay group each.
    std::vector<SynthCommandList> voiceStartLists; // clear I/O and reset state when the voice starts
    std::vector<SynthCommandList> keyLists;        // key updates, on a note-on event
    std::vector<SynthCommandList> triggerLists;    // note-on commands, on a trigger event
    std::vector<SynthCommandList> noteOffLists;
    std::vector<SynthCommandList> tempoLists;

    // This voice's instance of the voice main bus.
    SynthAudioGainBus* gainBus = nullptr;

    std::vector<int> delayGroups;

    // The engine voice's context, set by the engine processor; its current note is set while the
    // event lists run.
    VoiceContext* voiceContext = nullptr;

private:
    void copyListsFrom (const RuntimeVoiceState& other);

    EventRing<NoteEvent> noteRing;

    // Advances since the current event was last handed out for writing, up to the ring's size:
    // once it reaches the size, every entry a delay group can read has its flags clear.
    int quietAdvances = 1;
};
} // namespace tarvex
