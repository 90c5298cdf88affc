#pragma once

#include "NoteInputQueue.h"
#include "units/dsp/StateVariableFilter.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <cstdint>

namespace tarvex
{
class DataModelSynthControl;
class EngineContext;
class EngineVoiceAllocator;
class RuntimeState;
class TarvexDataModel;

// The engine's note input: turns the host's MIDI, or the audio signal, into notes on the voices.
// It follows the document's control block. Once per block it applies the voicing mode (mono with
// one continuous note on the trigger key, or polyphonic), parses the block's MIDI into time-stamped
// queues and, while notes do not come from MIDI, runs the audio trigger: the main or side-chain
// input, optionally band-passed twice, gained, rectified and followed in dB (instant attack, release
// time "reltime"), with a hysteresis between the host values' off and on thresholds that queues
// note-ons and note-offs on the trigger key. Once per sample it hands the events due at that sample
// to the voices and to the engine context's controller table and pitch bend.
//
// Event times are samples of the working block (the host block at the engine rate). Audio thread
// only (or a thread holding it out); nothing here allocates after construction. A queue holds up to
// queueCapacity events per block; later events of a full queue are dropped, and the trigger keeps
// its state until its event fits, so its note-ons and note-offs stay paired.
class SynthControlRuntime
{
public:
    static constexpr int queueCapacity = 392;

    // The detector works through longer blocks in pieces of this many samples.
    static constexpr int detectorCapacity = 8192;

    // The trigger display takes one value every this many seconds' worth of samples (128 at 44.1 kHz).
    static constexpr double displayIntervalSeconds = 0.0029024943310657597;

    // Release codes besides a key 0..127.
    enum ReleaseCode : std::int32_t
    {
        releaseAllNotes = -1, // MIDI "all notes off": every held note gets a note-off
        stopAllVoices = -2    // MIDI "all sound off": every voice stops at once
    };

    SynthControlRuntime (TarvexDataModel& document, const RuntimeState& liveState, EngineContext& context,
                         EngineVoiceAllocator& voices);

    SynthControlRuntime (const SynthControlRuntime&) = delete;
    SynthControlRuntime& operator= (const SynthControlRuntime&) = delete;

    // At each take-over: the display interval and the pre-filter for the engine rate, with the
    // pre-filter's state cleared. Never allocates; a rate that is not positive changes nothing.
    void prepare (double engineRate) noexcept;

    // Once per block, before any command list runs: voicing, MIDI (the host's buffer is emptied,
    // nothing passes through) and the audio trigger on the working block's channels, main channels
    // first, then side-chain.
    void beginBlock (const juce::dsp::AudioBlock<const float>& workingBlock, juce::MidiBuffer& midi) noexcept;

    // Once per sample, before the tempo and per-sample lists: the events due at this sample, in
    // passes of at most one event per queue (release, note-on, pitch bend, controller).
    void dispatchEvents() noexcept
    {
        // Most samples have no event due.
        if (const auto now = sampleCounter++; now == nextEventTime)
            dispatchEventsDueAt (now);
    }

    // The detector at rest: level -120 dB, not triggered, display counter 0, pre-filter cleared.
    void reset() noexcept;

    float getDetectorLevel() const noexcept { return detectorLevel; }
    bool isTriggered() const noexcept { return triggered; }
    int getDisplayDecimation() const noexcept { return displayDecimation; }

private:
    struct NoteOnEvent
    {
        std::int32_t time, key;
        float velocity;
    };

    struct BendEvent
    {
        std::int32_t time, value; // 14 bits
    };

    struct ControllerEvent
    {
        std::int32_t time, number, value; // number -1: every controller back to 0
    };

    struct ReleaseEvent
    {
        std::int32_t time, code; // a key, or a ReleaseCode
    };

    void applyVoicing() noexcept;
    void parseMidi (juce::MidiBuffer& midi, int workingLength) noexcept;
    void detectTrigger (const juce::dsp::AudioBlock<const float>& workingBlock) noexcept;
    void followDetector (int blockOffset, int numSamples, float gain, float releaseCoefficient) noexcept;
    void dispatchEventsDueAt (std::int32_t now) noexcept;
    void release (std::int32_t code) noexcept;

    // The earliest time after `time` at which a queue's next event is due, or -1: a queue whose next
    // event is earlier than the current sample never dispatches again in the block.
    std::int32_t nextEventTimeAfter (std::int32_t time) const noexcept;
    int triggerKey() const noexcept;

    TarvexDataModel& document;
    DataModelSynthControl& control;
    const RuntimeState& liveState;
    EngineContext& context;
    EngineVoiceAllocator& voices;

    NoteInputQueue<NoteOnEvent, queueCapacity> noteOns;
    NoteInputQueue<BendEvent, queueCapacity> bends;
    NoteInputQueue<ControllerEvent, queueCapacity> controllers;
    NoteInputQueue<ReleaseEvent, queueCapacity> releases;
    std::int32_t sampleCounter = 0;
    std::int32_t nextEventTime = -1; // the next sample at which an event is due, -1 for none

    juce::AudioBuffer<float> detectorBuffer { 1, detectorCapacity };
    std::int32_t displayDecimation = 1;
    float detectorLevel = -120.0f; // dB
    bool triggered = false;
    std::int32_t displayCounter = 0;
    StateVariableFilter preFilter;
    bool midiControl = false; // the last "ctrlmidion" seen
};
} // namespace tarvex
