#pragma once

#include "TransportInfo.h"
#include "VoiceContext.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <vector>

namespace tarvex
{
// What happened to a voice in one sample, delayed per delay group through the voice's note ring.
struct NoteEvent
{
    bool trigger = false;      // a triggered note starts: envelopes restart
    bool noteOff = false;
    bool noteOn = false;       // a new key, velocity and frequency
    bool voiceStarted = false; // the voice starts from idle
    NoteValues note;

    void clearFlags() noexcept { trigger = noteOff = noteOn = voiceStarted = false; }
    bool hasAnyFlag() const noexcept { return trigger || noteOff || noteOn || voiceStarted; }
};

static_assert (sizeof (NoteEvent) == 24, "a note event is four flags and a note");

// The transport of a block start, delayed per delay group through the state's transport ring.
struct TransportEvent
{
    bool pending = false;
    TransportInfo info;
};

// A ring of events, one per sample, that each delay group reads `delay` samples late. The ring
// holds (largest delay + 1) entries; the writer fills the current entry and advances once a sample.
// Sized by the builder while the engine is silenced; never allocates below its reserved room.
template <typename Event>
class EventRing
{
public:
    static constexpr int reservedSize = 1024;

    EventRing()
    {
        events.reserve ((size_t) reservedSize);
        events.resize (1);
    }

    // A copy holds the same events at the same position, with the same room.
    EventRing (const EventRing& other) : EventRing() { *this = other; }
    EventRing& operator= (const EventRing&) = default;

    Event& current() noexcept { return events[(size_t) writeIndex]; }
    const Event& current() const noexcept { return events[(size_t) writeIndex]; }

    // The event written `delay` samples ago; the caller keeps delay below the size.
    const Event& delayed (int delay) const noexcept
    {
        jassert (delay >= 0 && delay < size());
        int index = writeIndex - delay;
        if (index < 0)
            index += size();
        return events[(size_t) index];
    }

    // Moves to the next sample's entry, which the caller then clears.
    Event& advance() noexcept
    {
        if (++writeIndex == size())
            writeIndex = 0;
        return current();
    }

    // Back to entry 0, which the caller then clears.
    Event& restart() noexcept
    {
        writeIndex = 0;
        return current();
    }

    template <typename Function>
    void forEachEvent (Function&& function) noexcept
    {
        for (auto& event : events)
            function (event);
    }

    // Builder side, while silenced: newSize entries (new ones fresh), restarting at entry 0.
    void resize (int newSize)
    {
        events.resize ((size_t) std::max (1, newSize));
        writeIndex = 0;
    }

    int size() const noexcept { return (int) events.size(); }
    int getWriteIndex() const noexcept { return writeIndex; }

private:
    std::vector<Event> events;
    int writeIndex = 0;
};
} // namespace tarvex
