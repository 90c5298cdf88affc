/*
 * Tests the runtime that turns MIDI messages and an audio trigger into per-voice note events,
 * controller values and pitch bend. The NoteInput fixture wires a data model, runtime state,
 * engine context and a four-voice allocator into the runtime. It drives them block by block: start
 * the audition block, call beginBlock with the audio and MIDI, then per sample call
 * dispatchEvents, read each voice's current note event and advance its note ring. Each test
 * changes settings by writing committedValue on control parameters, or host values, before the
 * next block. It then compares the collected events with ones built by triggered and released, or
 * inspects the context, voices and control model.
 */
#include "datamodel/TarvexDataModel.h"
#include "runtime/EngineContext.h"
#include "runtime/EngineVoiceAllocator.h"
#include "runtime/RuntimeState.h"
#include "runtime/SynthControlRuntime.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <functional>

namespace tarvex::test
{
namespace
{
// What a voice's note event carried at a sample.
struct VoiceEvent
{
    // Sample index within the block and voice index; the rest mirrors the flags, key and velocity
    // of the voice's current note event.
    int sample, voice;
    bool voiceStarted, noteOn, trigger, noteOff;
    int key;
    float velocity;

    // Defaulted equality compares velocity exactly, so expected velocities must be computed the
    // way the runtime does, e.g. 51.0f / 127.0f.
    bool operator== (const VoiceEvent&) const = default;
};

// Lets gtest print mismatching event vectors readably.
std::ostream& operator<< (std::ostream& os, const VoiceEvent& e)
{
    return os << "{sample " << e.sample << " voice " << e.voice << (e.voiceStarted ? " start" : "") << (e.noteOn ? " on" : "")
              << (e.trigger ? " trigger" : "") << (e.noteOff ? " off" : "") << " key " << e.key << " vel " << e.velocity << "}";
}

// A note-on with trigger; started = false describes a retrigger of a voice that was already
// running, as in the mono test.
VoiceEvent triggered (int sample, int voice, int key, float velocity = 1.0f, bool started = true)
{
    return { sample, voice, started, true, true, false, key, velocity };
}

// A note-off keeps the note's key and velocity but clears the start, note-on and trigger flags.
VoiceEvent released (int sample, int voice, int key, float velocity = 1.0f)
{
    return { sample, voice, false, false, false, true, key, velocity };
}

// The note input of an engine with four voices at 48 kHz, driven the way the engine processor
// drives it: a block start, then per sample the dispatch, after which the voices' current events
// are read and their note rings advance. Notes come from MIDI, voicing is polyphonic.
struct NoteInput
{
    // MIDI control and poly voicing are the starting point of every test; tests that want the
    // audio trigger turn MIDI control off afterwards.
    NoteInput()
    {
        state.voices = 4;
        state.mainChannels = 2;
        state.oversamplingFactor = 1;
        context.setEngineRate (48000.0);
        input.prepare (48000.0);

        control().getVoicingMode().committedValue = DataModelSynthControl::poly;
        control().getMidiControl().committedValue = true;
    }

    DataModelSynthControl& control() { return document.getControl(); }

    // afterDispatch(sample) runs right after each sample's dispatch.
    std::vector<VoiceEvent> block (const juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi,
                                   const std::function<void (int)>& afterDispatch = {})
    {
        const int numSamples = audio.getNumSamples();
        // Cleared each block so a test can tell whether the runtime set it again during this
        // block.
        context.triggerAudition = false;
        context.startAuditionBlock (numSamples);
        input.beginBlock (juce::dsp::AudioBlock<const float> (audio.getArrayOfReadPointers(), (size_t) audio.getNumChannels(),
                                                              (size_t) numSamples),
                          midi);

        std::vector<VoiceEvent> events;

        for (int i = 0; i < numSamples; ++i)
        {
            input.dispatchEvents();

            if (afterDispatch)
                afterDispatch (i);

            // Reads the records in state.voiceStates at the same indexes the allocator uses.
            for (int v = 0; v < voices.size(); ++v)
            {
                auto& record = state.voiceStates[(size_t) v];
                const auto& e = record.currentNoteEvent();

                // Only samples where a voice's event has a flag are recorded. The ring is advanced
                // for every voice on every sample, so the next sample reads a fresh event.
                if (e.hasAnyFlag())
                    events.push_back ({ i, v, e.voiceStarted, e.noteOn, e.trigger, e.noteOff, e.note.key, e.note.velocity });

                record.advanceNoteRing();
            }
        }

        return events;
    }

    std::vector<VoiceEvent> block (juce::MidiBuffer& midi, int numSamples = 64)
    {
        // Sized to main plus side-chain channels so the runtime sees the channel layout the state
        // declares.
        juce::AudioBuffer<float> silence (state.mainChannels + state.sideChainChannels, numSamples);
        silence.clear();
        return block (silence, midi);
    }

    std::vector<VoiceEvent> block (const juce::AudioBuffer<float>& audio)
    {
        juce::MidiBuffer none;
        return block (audio, none);
    }

    // Members initialise in declaration order, so document, state and context exist before the
    // allocator and runtime that keep references to them.
    TarvexDataModel document;
    // Sized for the maximum voice count, although the fixture configures four voices.
    RuntimeState state { TarvexDataModel::maxVoices };
    EngineContext context;
    EngineVoiceAllocator voices { document.getControl(), state };
    SynthControlRuntime input { document, state, context, voices };
};

// Both channels of a block follow the given levels, each held for `length` samples.
juce::AudioBuffer<float> steps (std::initializer_list<float> levels, int length, int numChannels = 2)
{
    // Each level fills `length` samples; e.g. ({ 0.5f, 0.7f }, 100) is 200 samples with 0.7 from
    // sample 100 on.
    juce::AudioBuffer<float> audio (numChannels, (int) levels.size() * length);
    int start = 0;

    for (const float level : levels)
    {
        for (int c = 0; c < numChannels; ++c)
            juce::FloatVectorOperations::fill (audio.getWritePointer (c, start), level, length);

        start += length;
    }

    return audio;
}
} // namespace

// With oversampling 2, MIDI positions are doubled to engine-rate samples: 3, 4, 5 and 7 become 6,
// 8, 10 and 14. Notes on channels 3 and 1 are both accepted.
TEST (SynthControlRuntime, MidiNotesReachTheVoicesAtTheirSamplesAtTheEngineRate)
{
    NoteInput in;
    in.state.oversamplingFactor = 2;

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (3, 60, (juce::uint8) 127), 3);
    midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 51), 4);
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 0), 5); // velocity 0: a note-off
    midi.addEvent (juce::MidiMessage::noteOff (1, 64), 7);

    // Voice 0 takes the first note and voice 1 the second. The release keeps the note's velocity
    // (51/127), not the note-off's.
    const std::vector<VoiceEvent> expected { triggered (6, 0, 60), triggered (8, 1, 64, 51.0f / 127.0f), released (10, 0, 60),
                                             released (14, 1, 64, 51.0f / 127.0f) };
    EXPECT_EQ (in.block (midi), expected);
    EXPECT_TRUE (midi.isEmpty()); // nothing passes through
}

TEST (SynthControlRuntime, ControllersAndPitchWheelChangeAtTheirSamples)
{
    NoteInput in;
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::pitchWheel (1, 0), 2);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 64, 64), 3);
    midi.addEvent (juce::MidiMessage::pitchWheel (1, 8192), 4);
    midi.addEvent (juce::MidiMessage::pitchWheel (1, 16383), 6);

    juce::AudioBuffer<float> audio (2, 8);
    audio.clear();

    std::vector<std::pair<float, float>> seen; // (bend, controller 64) after each sample's dispatch
    // Runs after every sample's dispatch, so seen[i] shows the values including messages stamped
    // at sample i.
    in.block (audio, midi, [&] (int) { seen.emplace_back (in.context.pitchBend, in.context.midiControllers[64]); });

    ASSERT_EQ (seen.size(), 8u);
    EXPECT_EQ (seen[1].first, 0.0f); // exactly 0 before any wheel message
    // Wheel values map linearly: value / 16383 - 0.5, so 0 gives -0.5, 16383 gives 0.5, and 8192
    // gives 1/32766 ≈ 3.05e-5.
    EXPECT_EQ (seen[2].first, -0.5f);
    // Controller values are stored as value / 127: 64 / 127 ≈ 0.503937.
    EXPECT_NEAR (seen[3].second, 0.503937f, 1e-6f);
    EXPECT_NEAR (seen[4].first, 3.05e-5f, 1e-7f);
    // A bend value holds until the next wheel message.
    EXPECT_EQ (seen[5].first, seen[4].first);
    EXPECT_EQ (seen[6].first, 0.5f);
}
// Reset-all-controllers zeroes earlier controller values but stores its own carried value.
// All-notes-off releases held voices, which keep sounding.
TEST (SynthControlRuntime, ControllerResetsAndAllNotesMessages)
{
    NoteInput in;
    in.context.setMidiController (7, 127);

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
    midi.addEvent (juce::MidiMessage::noteOn (1, 62, 1.0f), 0);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 121, 64), 1); // reset all controllers, carrying 64
    midi.addEvent (juce::MidiMessage::allNotesOff (1), 2);
    in.block (midi);

    EXPECT_EQ (in.context.midiControllers[7], 0.0f);
    EXPECT_NEAR (in.context.midiControllers[121], 64.0f / 127.0f, 1e-7f);
    EXPECT_NEAR (in.context.midiControllers[123], 0.0f, 0.0f);
    EXPECT_FALSE (in.voices[0].held || in.voices[1].held);
    EXPECT_TRUE (in.voices[0].active && in.voices[1].active); // released, still sounding

    // The previous block consumed the buffer, so only this all-sound-off at sample 0 is
    // dispatched.
    midi.addEvent (juce::MidiMessage::allSoundOff (1), 0);
    EXPECT_TRUE (in.block (midi).empty()); // stopped at once, without note-offs
    EXPECT_FALSE (in.voices[0].active || in.voices[1].active);
}

// Both raw messages have a data byte with its top bit set and must not be applied. The note-off
// stamped far past the block must still arrive.
TEST (SynthControlRuntime, MalformedOrStrayMidiNeverLosesANoteOffOrIndexesPastTheTables)
{
    NoteInput in;
    juce::MidiBuffer midi;
    const juce::uint8 badNoteOn[] { 0x90, 0xc0, 0x40 };     // a data byte with its top bit set
    const juce::uint8 badController[] { 0xb0, 0x85, 0x10 };
    midi.addEvent (badNoteOn, 3, 1);
    midi.addEvent (badController, 3, 1);
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 2);
    midi.addEvent (juce::MidiMessage::noteOff (1, 60), 500); // stamped past the end of the block

    // The late note-off is placed on the last sample, 63, of the 64-sample block rather than
    // dropped.
    const std::vector<VoiceEvent> expected { triggered (2, 0, 60), released (63, 0, 60) };
    EXPECT_EQ (in.block (midi), expected);

    // No controller slot was written, including by the malformed controller message.
    for (const float value : in.context.midiControllers)
        EXPECT_EQ (value, 0.0f);
}

TEST (SynthControlRuntime, AudioTriggerModeIgnoresMidiNotesButNotWheelOrControllers)
{
    NoteInput in;
    in.control().getMidiControl().committedValue = false;

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, 127), 1);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 127), 1);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 121, 0), 2); // no reset outside MIDI mode
    midi.addEvent (juce::MidiMessage::pitchWheel (1, 16383), 3);

    EXPECT_TRUE (in.block (midi).empty());
    EXPECT_EQ (in.context.midiControllers[1], 1.0f);
    EXPECT_EQ (in.context.midiControllers[7], 1.0f);
    EXPECT_EQ (in.context.pitchBend, 0.5f);
}

TEST (SynthControlRuntime, TheTriggerStartsAboveTheOnThresholdAndEndsBelowTheOffThreshold)
{
    NoteInput in;
    in.control().getMidiControl().committedValue = false;
    in.control().getTriggerRelease().committedValue = 0.00001f; // nearly instant

    // Levels between the thresholds change nothing.
    auto audio = steps ({ 0.5f, 0.7f, 0.5f, 0.45f, 0.61f, 0.3f, 0.59f, 0.7f }, 100);
    // The on threshold is 0.6 and the off threshold lies between 0.3 and 0.45. 0.7 at 100
    // triggers; 0.5, 0.45 and 0.61 while triggered change nothing; 0.3 at 500 releases; 0.59 stays
    // off; 0.7 at 700 triggers the next voice. Key 69 is the trigger key when none is set.
    const std::vector<VoiceEvent> expected { triggered (100, 0, 69), released (500, 0, 69), triggered (700, 1, 69) };
    EXPECT_EQ (in.block (audio), expected);
    EXPECT_TRUE (in.input.isTriggered());

    // The display took one value (trigger state + level) every 139 samples at 48 kHz.
    ASSERT_EQ (in.input.getDisplayDecimation(), 139);
    // 800 samples sampled every 139 samples give points at 0, 139, ..., 695, six in all. Each is 1
    // when triggered plus the level: 0.5 untriggered, then 1 + 0.7.
    EXPECT_EQ ((int) in.control().triggerDisplayIndex, 6);
    const auto* display = in.control().triggerDisplay.getReadPointer (0);
    EXPECT_NEAR (display[0], 0.5f, 1e-5f);
    EXPECT_NEAR (display[1], 1.7f, 1e-5f);
    // At sample 556 the detector is released and has settled near 0.3, hence the looser tolerance.
    EXPECT_NEAR (display[4], 0.3f, 1e-3f);

    // The host's thresholds decide.
    in.document.hostValues.triggerOffThreshold = 0.8f;
    in.document.hostValues.triggerOnThreshold = 0.9f;
    auto quieter = steps ({ 0.7f }, 10);
    // Voice 1 is still triggered from the last block. An off threshold of 0.8 exceeds the 0.7
    // input, so it is released at sample 0.
    EXPECT_EQ (in.block (quieter), (std::vector<VoiceEvent> { released (0, 1, 69) }));
}

TEST (SynthControlRuntime, TheDetectorFollowsGainAndReleaseTime)
{
    NoteInput in;
    in.control().getMidiControl().committedValue = false;
    in.control().getTriggerGain().committedValue = 6.0f;
    in.control().getTriggerRelease().committedValue = 0.01f;

    // 6 dB of gain multiplies by 10^(6/20) ≈ 1.995, lifting 0.35 above the 0.6 on threshold.
    auto audio = steps ({ 0.35f, 0.0f }, 2000); // 0.35 x 2 = 0.7 > 0.6, then silence
    const auto events = in.block (audio);
    ASSERT_EQ (events.size(), 2u);
    EXPECT_EQ (events[0], triggered (0, 0, 69));

    // From 0.7 (-3.1 dB) to 0.4 (-8 dB) in dB steps towards -100 dB, r = exp(-1 / 480).
    const double r = std::exp (-1.0 / 480.0);
    const double from = 20.0 * std::log10 (0.35 * std::pow (10.0, 6.0 / 20.0)), to = 20.0 * std::log10 (0.4);
    const auto expectedSample = 2000 + (int) std::ceil (std::log ((to + 100.0) / (from + 100.0)) / std::log (r));
    EXPECT_NEAR (events[1].sample, expectedSample, 1);
    EXPECT_TRUE (events[1].noteOff);
}

TEST (SynthControlRuntime, SideChainTriggerWithoutSideChainChannelsDoesNothing)
{
    NoteInput in;
    in.control().getMidiControl().committedValue = false;
    in.control().getSideChainTrigger().committedValue = true;

    auto loud = steps ({ 1.0f }, 256);
    // Without side-chain channels the detector is not fed: no events and no display points.
    EXPECT_TRUE (in.block (loud).empty());
    EXPECT_EQ ((int) in.control().triggerDisplayIndex, 0);

    // With side-chain channels, they alone are heard.
    in.state.sideChainChannels = 2;
    juce::AudioBuffer<float> audio (4, 256);
    audio.clear();
    juce::FloatVectorOperations::fill (audio.getWritePointer (0), 1.0f, 256); // main, ignored
    juce::FloatVectorOperations::fill (audio.getWritePointer (3, 100), 1.4f, 156); // mean of the pair: 0.7
    // Side-chain channels 2 and 3 are averaged: (0 + 1.4) / 2 = 0.7 crosses the on threshold at
    // sample 100. The loud main channel 0 is not heard.
    EXPECT_EQ (in.block (audio), (std::vector<VoiceEvent> { triggered (100, 0, 69) }));
}

TEST (SynthControlRuntime, AuditionHearsTheFilteredDetectorBeforeTheGainAcrossLongBlocks)
{
    NoteInput in;
    in.control().getMidiControl().committedValue = false;
    in.control().getPreFilter().committedValue = true;
    in.control().getPreFilterAudition().committedValue = true;
    in.control().getTriggerGain().committedValue = 20.0f;
    in.state.mainChannels = 1;

    // A block longer than the detector works on at once: the pieces join seamlessly.
    const int length = 2 * SynthControlRuntime::detectorCapacity + 1000;
    // The audition buffer must hold the whole block before the runtime writes into it.
    in.context.reserveAuditionCapacity (length);

    juce::AudioBuffer<float> audio (1, length);
    juce::Random random (7);
    for (int i = 0; i < length; ++i)
        audio.setSample (0, i, random.nextFloat() * 0.2f - 0.1f);

    // The same signal through a band-pass at 500 Hz, twice, in one go.
    juce::AudioBuffer<float> reference (audio);
    StateVariableFilter filter;
    filter.prepare (2, 48000.0);
    filter.setCutoffAndResonance (500.0f, filter.resonance);
    filter.processMonoBandPass (reference, 0);
    filter.processMonoBandPass (reference, 1);

    in.block (audio);
    ASSERT_TRUE (in.context.triggerAudition);
    ASSERT_EQ (in.context.auditionBuffer.getNumSamples(), length);

    // The audition carries the filtered signal without the 20 dB gain, since the reference is
    // unscaled.
    for (int i = 0; i < length; i += 97)
        ASSERT_EQ (in.context.auditionBuffer.getSample (0, i), reference.getSample (0, i)) << i;

    // Without the audition switch the audition buffer is left alone.
    in.control().getPreFilterAudition().committedValue = false;
    in.block (audio);
    // block() clears triggerAudition first, and the runtime leaves it false when audition is off.
    EXPECT_FALSE (in.context.triggerAudition);
}

TEST (SynthControlRuntime, MonoVoicingKeepsOneContinuousNoteOnTheTriggerKey)
{
    NoteInput in;
    in.control().getMidiControl().committedValue = false;
    in.control().getVoicingMode().committedValue = DataModelSynthControl::alwaysOn;

    // Entering mono starts voice 1 without a trigger: units get the key, no note-on.
    const VoiceEvent continuous { 0, 0, true, true, false, false, 69, 1.0f };
    // Entering always-on voicing starts voice 0 with a note-on on the trigger key but no trigger;
    // the next block adds nothing.
    EXPECT_EQ (in.block (steps ({ 0.0f }, 16)), (std::vector<VoiceEvent> { continuous }));
    EXPECT_TRUE (in.context.monoVoiceMode);
    EXPECT_TRUE (in.block (steps ({ 0.0f }, 16)).empty());

    // A new trigger key restarts the note on it.
    in.control().getTriggerNote().committedValue = 60;
    // Changing the trigger key sends a new note-on for voice 0 without a start or trigger.
    EXPECT_EQ (in.block (steps ({ 0.0f }, 16)), (std::vector<VoiceEvent> { { 0, 0, false, true, false, false, 60, 1.0f } }));

    // The audio trigger retriggers voice 1 and releases it; the voice keeps sounding.
    in.control().getTriggerRelease().committedValue = 0.00001f;
    auto audio = steps ({ 0.0f, 0.7f, 0.0f }, 16);
    const auto events = in.block (audio);
    ASSERT_EQ (events.size(), 2u);
    // The audio pulse at sample 16 retriggers the running voice, so voiceStarted is false. The
    // near-instant release ends the note, yet the voice stays active.
    EXPECT_EQ (events[0], triggered (16, 0, 60, 1.0f, false));
    EXPECT_TRUE (events[1].noteOff);
    EXPECT_TRUE (in.voices[0].active);

    // Leaving mono stops every voice.
    in.control().getVoicingMode().committedValue = DataModelSynthControl::poly;
    in.control().getPolyAutoFade().committedValue = true;
    // Leaving mono stops the voice without any note-off event and clears monoVoiceMode.
    EXPECT_TRUE (in.block (steps ({ 0.0f }, 16)).empty());
    EXPECT_FALSE (in.voices[0].active);
    EXPECT_FALSE (in.context.monoVoiceMode);
    EXPECT_TRUE (in.context.autoFade);
}

TEST (SynthControlRuntime, SwitchingMidiControlReleasesHeldNotesBothWays)
{
    NoteInput in;
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
    in.block (midi);
    ASSERT_TRUE (in.voices[0].held);

    in.control().getMidiControl().committedValue = false;
    auto loud = steps ({ 0.0f, 0.7f }, 8);
    // Switching to the audio trigger releases the MIDI-held voice at sample 0; the pulse at 8 then
    // triggers on voice 1.
    const std::vector<VoiceEvent> toTrigger { released (0, 0, 60), triggered (8, 1, 69) };
    EXPECT_EQ (in.block (loud), toTrigger);
    ASSERT_TRUE (in.input.isTriggered());

    in.control().getMidiControl().committedValue = true;
    // Switching back releases every active voice at sample 0, including voice 0, which was
    // released but still sounding. It also clears the trigger and resets the detector level to
    // -120.
    const std::vector<VoiceEvent> toMidi { released (0, 0, 60), released (0, 1, 69) }; // every active voice
    EXPECT_EQ (in.block (loud), toMidi);
    EXPECT_FALSE (in.input.isTriggered());
    EXPECT_EQ (in.input.getDetectorLevel(), -120.0f);
}

TEST (SynthControlRuntime, BlocksNeverAllocateEvenWhenQueuesOverflow)
{
    NoteInput in;

    // Prepared beforehand: the host's buffers, filled as it fills them.
    std::vector<juce::MidiBuffer> midiBlocks (16);
    // Each block carries 1000 controller and wheel messages plus 80 notes, more than the runtime's
    // queues hold, so the overflow path runs.
    for (auto& midi : midiBlocks)
    {
        for (int i = 0; i < 500; ++i)
        {
            midi.addEvent (juce::MidiMessage::controllerEvent (1, i % 128, i % 100), i % 512);
            midi.addEvent (juce::MidiMessage::pitchWheel (1, i * 30), i % 512);
        }

        for (int i = 0; i < 40; ++i)
        {
            midi.addEvent (juce::MidiMessage::noteOn (1, 40 + i, 1.0f), i * 12);
            midi.addEvent (juce::MidiMessage::noteOff (1, 40 + i), i * 12 + 6);
        }
    }

    // Channel 0 alternates three samples at 1.5 and three at 0; with the near-instant release this
    // gives a trigger every six samples.
    juce::AudioBuffer<float> audio (2, 512); // a trigger every six samples
    audio.clear();
    for (int i = 0; i < 512; ++i)
        audio.setSample (0, i, (i / 3) % 2 == 0 ? 1.5f : 0.0f);

    juce::AudioBuffer<float> longBlock (2, 3 * SynthControlRuntime::detectorCapacity);
    longBlock.clear();
    in.context.reserveAuditionCapacity (longBlock.getNumSamples());
    in.control().getTriggerRelease().committedValue = 0.00001f;
    in.control().getPreFilterAudition().committedValue = true;

    int noteOns = 0;
    // Counts triggers on voice 0 only; a non-zero count shows the loop actually produced note-ons.
    const auto countNoteOns = [&] (int) { noteOns += in.state.voiceStates[0].currentNoteEvent().trigger ? 1 : 0; };

    // Constructed after all buffers are prepared, so only allocations made during processing are
    // counted.
    const quorvane::test::AllocationCounter counter;

    for (int b = 0; b < (int) midiBlocks.size(); ++b)
    {
        // Blocks cycle through MIDI and audio control (every fourth uses audio), poly and
        // always-on voicing in runs of four, and the prefilter on alternate blocks.
        in.control().getMidiControl().committedValue = b % 4 != 3;
        in.control().getVoicingMode().committedValue = b % 8 < 4 ? DataModelSynthControl::poly : DataModelSynthControl::alwaysOn;
        in.control().getPreFilter().committedValue = b % 2 == 0;

        in.context.triggerAudition = false;
        in.context.startAuditionBlock (512);
        in.input.beginBlock (juce::dsp::AudioBlock<const float> (audio.getArrayOfReadPointers(), 2, 512), midiBlocks[(size_t) b]);

        for (int i = 0; i < 512; ++i)
        {
            in.input.dispatchEvents();
            countNoteOns (i);

            // Advances every record in the state, not just the four configured voices.
            for (auto& record : in.state.voiceStates)
                record.advanceNoteRing();
        }
    }

    // A block three detector pieces long exercises the split detector and audition writes under
    // the counter; only beginBlock is called.
    in.context.startAuditionBlock (longBlock.getNumSamples());
    in.input.beginBlock (juce::dsp::AudioBlock<const float> (longBlock.getArrayOfReadPointers(), 2, (size_t) longBlock.getNumSamples()),
                         midiBlocks.front());

    EXPECT_EQ (counter.allocations(), 0);
    EXPECT_GT (noteOns, 0);
}
} // namespace tarvex::test
