#pragma once

#include "EngineVoice.h"
#include "datamodel/CommittedValue.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tarvex
{
class DataModelSynthControl;
class RuntimeState;

// The engine's voices and the note operations that the note input drives. Mono voicing plays
// voice 1 only; polyphonic voicing takes the first idle voice among those in use and otherwise
// steals the oldest. The voice the editor shows (the displayed voice) follows the newest note and,
// after a note-off, the youngest held voice.
//
// Audio thread only (or a thread holding it out); nothing here allocates after construction.
class EngineVoiceAllocator
{
public:
    // One voice per record of the live state, voice i bound to record i. The voicing mode is the
    // control block's committed "voicingmode", read at every note operation; the voices in use are
    // the live state's `voices`.
    EngineVoiceAllocator (const DataModelSynthControl& control, RuntimeState& liveState);

    EngineVoiceAllocator (const EngineVoiceAllocator&) = delete;
    EngineVoiceAllocator& operator= (const EngineVoiceAllocator&) = delete;

    // Mono: voice 1 restarts unless it already plays this key and no trigger is asked for (the
    // continuous note keeps playing). Polyphonic: a free voice, or the oldest one stopped and
    // restarted (the lowest index among equal ages).
    void noteOn (int key, float velocity, bool trigger) noexcept;

    // Mono: voice 1 is released whatever the key. Polyphonic: every held voice playing the key.
    // Then the displayed voice moves to the youngest held voice.
    void noteOff (int key) noexcept;

    // Every active voice is released.
    void releaseAll() noexcept;

    // Every voice stops at once, without note-offs.
    void stopAll() noexcept;

    int size() const noexcept { return (int) voices.size(); }
    EngineVoice& operator[] (int index) noexcept { return *voices[(size_t) index]; }
    const EngineVoice& operator[] (int index) const noexcept { return *voices[(size_t) index]; }

    int getDisplayedVoice() const noexcept { return displayedVoice; }

    // Also sets every voice's isDisplayedVoice.
    void setDisplayedVoice (int index) noexcept;

    // The live state's voice count, within 1..size().
    int getVoicesInUse() const noexcept;

private:
    bool isPolyphonic() const noexcept;

    const CommittedValue<std::int32_t>& voicingMode;
    const RuntimeState& state;
    std::vector<std::unique_ptr<EngineVoice>> voices;
    int displayedVoice = 0;
};
} // namespace tarvex
