#pragma once

#include <cstdint>

namespace tarvex
{
// The key, velocity and frequency of a note event; note events embed it so that a voice can point
// its units at the one being dispatched.
struct NoteValues
{
    std::int32_t key = 0;       // 0..127
    float velocity = 0.0f;      // 0..1
    double frequency = 440.0;   // Hz
};

// What a per-voice unit knows of its voice.
struct VoiceContext
{
    // The note event now being dispatched; null while no note command runs.
    const NoteValues* currentNote = nullptr;

    // The voice whose values the editor shows: only it writes display data.
    bool isDisplayedVoice = false;
};
} // namespace tarvex
