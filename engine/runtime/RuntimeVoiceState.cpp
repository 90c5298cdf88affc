/*
 * Holds one voice's command lists: five whole-voice lists and, per delay group, the lists for
 * voice start, key, trigger, note off and tempo. Copy assignment copies only the lists, gain bus
 * and delays, so a record keeps its note ring, context and quiet counter across take-overs, while
 * the copy constructor copies those too. Each sample dispatchEvents reads the note ring entry
 * delayed by each group and runs the lists for the flags that event carries, with the context's
 * current note pointing at it meanwhile.
 */
#include "RuntimeVoiceState.h"

namespace tarvex
{
namespace
{
    // The per-group arrays and the delay groups, in one place for reserving and clearing.
    template <typename Function>
    void forEachPerGroupArray (RuntimeVoiceState& voice, Function&& function)
    {
        // delayGroups holds ints rather than lists, so callers handle it beside this helper.
        for (auto* lists : { &voice.voiceStartLists, &voice.keyLists, &voice.triggerLists, &voice.noteOffLists, &voice.tempoLists })
            function (*lists);
    }

    // Groups past an array's size are skipped, e.g. after clear emptied the arrays.
    void runIfPresent (const std::vector<SynthCommandList>& lists, size_t group) noexcept
    {
        if (group < lists.size())
            lists[group].run();
    }
} // namespace

RuntimeVoiceState::RuntimeVoiceState()
{
    forEachPerGroupArray (*this, [] (auto& lists) { lists.reserve ((size_t) reservedDelayGroups); });
    delayGroups.reserve ((size_t) reservedDelayGroups);
}

// Delegating first gives the arrays their reserved room before the lists are copied into them.
RuntimeVoiceState::RuntimeVoiceState (const RuntimeVoiceState& other)
    : RuntimeVoiceState()
{
    copyListsFrom (other);
    voiceContext = other.voiceContext;
    noteRing = other.noteRing;
    quietAdvances = other.quietAdvances;
}

RuntimeVoiceState& RuntimeVoiceState::operator= (const RuntimeVoiceState& other)
{
    if (this != &other)
        copyListsFrom (other);

    return *this;
}

void RuntimeVoiceState::copyListsFrom (const RuntimeVoiceState& other)
{
    gainBus = other.gainBus;
    resetList = other.resetList;
    blockUpdateList = other.blockUpdateList;
    perSampleList = other.perSampleList;
    unmeteredPerSampleList = other.unmeteredPerSampleList;
    publishList = other.publishList;
    voiceStartLists = other.voiceStartLists;
    keyLists = other.keyLists;
    triggerLists = other.triggerLists;
    noteOffLists = other.noteOffLists;
    tempoLists = other.tempoLists;
    delayGroups = other.delayGroups;
}

void RuntimeVoiceState::clear() noexcept
{
    // clear keeps each vector's capacity, so a cleared record still has its room for the next
    // copy.
    gainBus = nullptr;

    for (auto* list : { &resetList, &blockUpdateList, &perSampleList, &unmeteredPerSampleList, &publishList })
        list->clear();

    forEachPerGroupArray (*this, [] (auto& lists) { lists.clear(); });
    delayGroups.clear();
}

void RuntimeVoiceState::setDelayGroups (const std::vector<int>& delays)
{
    // Every per-group array ends with one list per delay: 3 delays give 3 lists in each.
    forEachPerGroupArray (*this, [&delays] (auto& lists) { lists.resize (delays.size()); });
    delayGroups = delays;
}

bool RuntimeVoiceState::hasRoomFor (const RuntimeVoiceState& other) const noexcept
{
    // Every per-group array holds one list per delay group.
    const auto groups = other.delayGroups.size();
    // setDelayGroups sizes every per-group array to the group count, so one count serves for all
    // of them.
    const auto fits = [groups] (const auto& array) { return array.capacity() >= groups; };

    return fits (delayGroups) && fits (voiceStartLists) && fits (keyLists) && fits (triggerLists) && fits (noteOffLists)
        && fits (tempoLists);
}

void RuntimeVoiceState::reserveRoomFor (const RuntimeVoiceState& other)
{
    const auto groups = other.delayGroups.size();
    forEachPerGroupArray (*this, [groups] (auto& lists) { lists.reserve (groups); });
    delayGroups.reserve (groups);
}

void RuntimeVoiceState::setNoteRingSize (int newSize)
{
    noteRing.resize (newSize);
    // Restarting after the resize clears every entry's flags.
    restartNoteRing();
}

void RuntimeVoiceState::restartNoteRing() noexcept
{
    noteRing.forEachEvent ([] (NoteEvent& event) { event.clearFlags(); });
    noteRing.restart();
    // With quietAdvances at the ring's size, dispatchEvents returns at once until the counter
    // drops below it.
    quietAdvances = noteRing.size();
}

void RuntimeVoiceState::dispatchEvents() noexcept
{
    // Most samples carry no event anywhere in the ring.
    if (quietAdvances >= noteRing.size())
        return;

    for (size_t group = 0; group < delayGroups.size(); ++group)
    {
        const auto& event = noteRing.delayed (delayGroups[group]);

        if (! event.hasAnyFlag())
            continue;

        // The current note points at this event only while this group's lists run.
        if (voiceContext != nullptr)
            voiceContext->currentNote = &event.note;

        // When an event carries several flags the lists run in this fixed order: voice start, key,
        // note off, then trigger.
        if (event.voiceStarted)
            runIfPresent (voiceStartLists, group);
        if (event.noteOn)
            runIfPresent (keyLists, group);
        if (event.noteOff)
            runIfPresent (noteOffLists, group);
        if (event.trigger)
            runIfPresent (triggerLists, group);

        if (voiceContext != nullptr)
            voiceContext->currentNote = nullptr;
    }
}
} // namespace tarvex
