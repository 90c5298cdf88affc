#include "EngineVoice.h"

#include "RuntimeVoiceState.h"

#include <cmath>

namespace tarvex
{
EngineVoice::EngineVoice (RuntimeVoiceState& record) noexcept
    : voiceState (record)
{
    voiceState.voiceContext = &voiceContext;
}

void EngineVoice::start (int newKey, float velocity, bool trigger) noexcept
{
    key = newKey;
    frequency = frequencyOfKey (newKey);

    // Flags raised earlier in the same sample stay raised: a voice that starts from idle and is
    // started again within that sample (the mono note at a block start, then a MIDI note) still
    // starts from idle.
    auto& event = voiceState.currentNoteEvent();
    event.voiceStarted = event.voiceStarted || ! active;
    event.noteOn = true;
    event.trigger = event.trigger || trigger;
    event.note = { key, velocity, frequency };

    held = held || trigger;
    age = 0;
    active = true;
}

void EngineVoice::release() noexcept
{
    voiceState.currentNoteEvent().noteOff = true;
    held = false;
}

void EngineVoice::stop() noexcept
{
    active = false;
    held = false;
    voiceState.restartNoteRing();
}

double EngineVoice::frequencyOfKey (int key) noexcept
{
    return 440.0 * std::pow (2.0, (key - 69) / 12.0);
}
} // namespace tarvex
