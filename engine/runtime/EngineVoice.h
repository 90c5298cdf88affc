#pragma once

#include "VoiceContext.h"

#include <cstdint>

namespace tarvex
{
class RuntimeVoiceState;

// One voice of the engine: its record in the live runtime state, the context its per-voice units
// read, and whether and for how long it plays. The note operations below write the voice's current
// note event; the engine processor dispatches that event to the voice's lists, advances the ring
// and ages the voice.
class EngineVoice
{
public:
    // Points the record's voice context at this voice's; the record must outlive the voice.
    explicit EngineVoice (RuntimeVoiceState& record) noexcept;

    EngineVoice (const EngineVoice&) = delete;
    EngineVoice& operator= (const EngineVoice&) = delete;

    // A note starts: the current event gets the note and its flags (voice start when the voice was
    // idle, trigger when asked); a triggered note is held; the age starts again at 0.
    void start (int newKey, float velocity, bool trigger) noexcept;

    // The current event gets a note-off, and the note is no longer held.
    void release() noexcept;

    // Silent at once, without a note-off: idle, not held, and the note ring restarted with every
    // event cleared.
    void stop() noexcept;

    // 440 Hz at key 69, twelve keys per octave.
    static double frequencyOfKey (int key) noexcept;

    RuntimeVoiceState& voiceState;
    VoiceContext voiceContext;
    bool active = false;
    bool held = false;          // a triggered note is down
    std::uint64_t age = 0;      // engine samples since the start; advanced in polyphonic voicing only
    double frequency = 440.0;   // of the last note started, Hz
    std::int32_t key = 69;      // of the last note started
};
} // namespace tarvex
