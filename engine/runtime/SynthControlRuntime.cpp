/*
 * Each block, beginBlock fills four time-stamped queues (note-ons, releases, pitch bends and
 * controllers) from the host MIDI and, outside MIDI control, from the audio trigger.
 * dispatchEvents then drains those queues sample by sample into the voice allocator and the engine
 * context. parseMidi clears the queues, so the trigger must push its events after it runs. The
 * trigger's envelope level, hysteresis state and display counter are members, so a note held at
 * the end of a block stays held into the next.
 */
#include "SynthControlRuntime.h"

#include "EngineContext.h"
#include "EngineVoiceAllocator.h"
#include "RuntimeState.h"
#include "datamodel/TarvexDataModel.h"

#include <algorithm>
#include <cmath>

namespace tarvex
{
namespace
{
    // The dB floor for both conversions: a gain at or below it counts as silence, and a detector
    // level at or below it becomes a linear level of exactly 0.
    constexpr float silenceDb = -100.0f;
    // Below the silence floor, so a detector at rest reads quieter than any converted input
    // sample.
    constexpr float restingLevelDb = -120.0f;

    // MIDI data bytes have the top bit clear; status bytes have it set.
    bool isDataByte (std::uint8_t byte) noexcept { return byte < 0x80; }
} // namespace

SynthControlRuntime::SynthControlRuntime (TarvexDataModel& doc, const RuntimeState& live, EngineContext& engineContext,
                                          EngineVoiceAllocator& engineVoices)
    : document (doc),
      control (doc.getControl()),
      liveState (live),
      context (engineContext),
      voices (engineVoices)
{
    // The buffer was built with detectorCapacity samples, and detectTrigger later shrinks it to
    // each piece's length without reallocating.
    detectorBuffer.clear();

    // Two state sets from the start, so that preparing for a new rate never allocates.
    preFilter.prepare (2, 44100.0);
    // Each chunk goes through this band-pass twice when the pre-filter is on; only its cutoff
    // changes per block.
    preFilter.type = StateVariableFilter::normalisedBandPass;
}

void SynthControlRuntime::prepare (double engineRate) noexcept
{
    // Written as a negation so that a NaN rate is rejected along with zero and negative rates.
    if (! (engineRate > 0.0))
        return;

    // For example, 48 kHz gives 48000 × 0.0029025 ≈ 139.3, which rounds to 139 samples per display
    // value; at least 1 keeps the counter wrapping.
    displayDecimation = juce::jmax (1, juce::roundToInt (engineRate * displayIntervalSeconds));
    preFilter.prepare (2, engineRate);
}

void SynthControlRuntime::reset() noexcept
{
    detectorLevel = restingLevelDb;
    triggered = false;
    displayCounter = 0;
    preFilter.reset();
}

int SynthControlRuntime::triggerKey() const noexcept
{
    // The committed value is clamped and then truncated, so 60.7 gives key 60 and 200 gives 127.
    return juce::jlimit (0, 127, (int) control.getTriggerNote().committedValue);
}

//==============================================================================
void SynthControlRuntime::beginBlock (const juce::dsp::AudioBlock<const float>& workingBlock, juce::MidiBuffer& midi) noexcept
{
    // A switch between MIDI and audio triggering releases every held note, since its note-off
    // would come from the other source. Entering MIDI mode also resets the detector, so its next
    // return starts untriggered.
    if (const bool midiNow = control.getMidiControl().committedValue; midiNow != midiControl)
    {
        midiControl = midiNow;
        voices.releaseAll();

        if (midiControl)
            reset();
    }

    // Voicing comes first: entering or leaving mono stops the voices before this block's events
    // start any new ones.
    applyVoicing();
    parseMidi (midi, (int) workingBlock.getNumSamples());

    // This must run after parseMidi: parseMidi clears the note-on and release queues that the
    // trigger pushes into.
    if (! midiControl)
        detectTrigger (workingBlock);

    // Parsing and the trigger leave their queues at the end, so each is rewound to its first event
    // before sample 0 is dispatched.
    noteOns.rewind();
    bends.rewind();
    controllers.rewind();
    releases.rewind();
    sampleCounter = 0;
    nextEventTime = nextEventTimeAfter (-1);
}

std::int32_t SynthControlRuntime::nextEventTimeAfter (std::int32_t time) const noexcept
{
    std::int32_t earliest = -1;

    // A queue head at or before `time` is passed over, so with -1 the earliest head in the block
    // wins. Heads of 5, 12 and 3 after time 4 give 5.
    for (const auto next : { releases.getNextTime(), noteOns.getNextTime(), bends.getNextTime(), controllers.getNextTime() })
        if (next > time && (earliest < 0 || next < earliest))
            earliest = next;

    return earliest;
}

void SynthControlRuntime::applyVoicing() noexcept
{
    // Leaving mono stops its continuous voice at once rather than releasing it.
    if (control.getVoicingMode().committedValue == DataModelSynthControl::poly)
    {
        if (context.monoVoiceMode)
        {
            context.monoVoiceMode = false;
            voices.stopAll();
        }

        context.autoFade = control.getPolyAutoFade().committedValue;
        return;
    }

    // Mono: one continuous, untriggered note on the trigger key. While notes come from the audio
    // trigger it follows a change of that key; a voice that was stopped starts again.
    if (! context.monoVoiceMode)
    {
        context.monoVoiceMode = true;
        voices.stopAll();
        // Untriggered (false), unlike the note-ons that dispatchEventsDueAt starts with true.
        voices.noteOn (triggerKey(), 1.0f, false);
    }
    else if (! midiControl)
    {
        // Re-sent every block while the audio trigger runs, so that a changed trigger key takes
        // over.
        voices.noteOn (triggerKey(), 1.0f, false);
    }

    // Auto-fade is only used in poly mode.
    context.autoFade = false;
}

void SynthControlRuntime::parseMidi (juce::MidiBuffer& midi, int workingLength) noexcept
{
    noteOns.clear();
    bends.clear();
    controllers.clear();
    releases.clear();

    // Host sample positions are scaled to the working block: at factor 2, position 100 becomes
    // 200.
    const int factor = juce::jmax (1, liveState.oversamplingFactor);

    for (const auto metadata : midi)
    {
        // A block of zero length has no sample to stamp an event on, so every event is dropped.
        if (workingLength <= 0)
            break;

        // Note, controller and pitch-wheel messages are three bytes; a data byte with its top bit
        // set makes the message malformed, and it is ignored.
        if (metadata.numBytes < 3 || ! isDataByte (metadata.data[1]) || ! isDataByte (metadata.data[2]))
            continue;

        const int status = metadata.data[0] & 0xf0;
        const int data1 = metadata.data[1];
        const int data2 = metadata.data[2];

        // Events stamped outside the block are dispatched at its nearest sample: no note-off is lost.
        const auto time = (std::int32_t) juce::jlimit (0, workingLength - 1, metadata.samplePosition * factor);

        if (midiControl)
        {
            // Velocity 0 on a note-on is a note-off. Velocity 127 maps to 1.0 and 64 to about
            // 0.504.
            if (status == 0x90 && data2 > 0)
                noteOns.push ({ time, data1, (float) data2 / 127.0f });
            else if (status == 0x80 || status == 0x90)
                releases.push ({ time, data1 });
            else if (status == 0xb0 && data1 == 123)
                releases.push ({ time, releaseAllNotes });
            else if (status == 0xb0 && data1 == 120)
                releases.push ({ time, stopAllVoices });
            else if (status == 0xb0 && data1 == 121)
                controllers.push ({ time, -1, 0 });
        }

        // Pitch bend and controllers are queued even when notes come from the audio trigger. For
        // example, LSB 0 and MSB 64 give 8192, the wheel's centre.
        if (status == 0xe0)
            bends.push ({ time, data1 + 128 * data2 });
        else if (status == 0xb0)
            controllers.push ({ time, data1, data2 });
    }

    // Emptied so that no MIDI passes through to the host output.
    midi.clear();
}

//==============================================================================
void SynthControlRuntime::detectTrigger (const juce::dsp::AudioBlock<const float>& workingBlock) noexcept
{
    const int numChannels = (int) workingBlock.getNumChannels();
    const int numSamples = (int) workingBlock.getNumSamples();
    const bool fromSideChain = control.getSideChainTrigger().committedValue;

    // Main and side-chain inputs have one or two channels; of more, the first two are heard.
    const int firstChannel = fromSideChain ? liveState.mainChannels : 0;
    // With 2 main channels in a 4-channel block, the side-chain starts at channel 2 with 2
    // channels. If the block holds only the main channels, the side-chain count is 0.
    const int sourceChannels = juce::jmin (2, fromSideChain ? numChannels - liveState.mainChannels : liveState.mainChannels,
                                           numChannels - firstChannel);

    // With no source there is no detector input this block: no event is queued and the triggered
    // state stays as it was.
    if (sourceChannels <= 0)
    {
        detectorBuffer.clear();
        return;
    }

    const float gainDb = control.getTriggerGain().committedValue;
    const float gain = juce::Decibels::decibelsToGain (gainDb, silenceDb); // 0 at or below -100 dB
    // The per-sample one-pole release factor: a release of 0.1 s at 48 kHz gives exp(-1/4800) ≈
    // 0.99979.
    const auto releaseCoefficient =
        (float) std::exp (-1.0 / ((double) control.getTriggerRelease().committedValue * context.engineRate));

    preFilter.cutoff = control.getPreFilterFrequency().committedValue;
    preFilter.updateCoefficients();

    const bool filtered = control.getPreFilter().committedValue;
    const bool audition = control.getPreFilterAudition().committedValue;

    if (audition)
        context.triggerAudition = true;

    for (int offset = 0; offset < numSamples; offset += detectorCapacity)
    {
        const int length = juce::jmin (detectorCapacity, numSamples - offset);
        // The last argument avoids reallocating, and the length never exceeds the capacity
        // allocated at construction.
        detectorBuffer.setSize (1, length, false, false, true);
        auto* const detector = detectorBuffer.getWritePointer (0);

        const auto* const first = workingBlock.getChannelPointer ((size_t) firstChannel) + offset;

        if (sourceChannels == 1)
        {
            juce::FloatVectorOperations::copy (detector, first, length);
        }
        else
        {
            const auto* const second = workingBlock.getChannelPointer ((size_t) firstChannel + 1) + offset;
            // A stereo source is averaged at half gain, so two identical channels keep their
            // level.
            juce::FloatVectorOperations::copyWithMultiply (detector, first, 0.5f, length);
            juce::FloatVectorOperations::addWithMultiply (detector, second, 0.5f, length);
        }

        if (filtered)
        {
            // Two passes through the band-pass: fourth order.
            preFilter.processMonoBandPass (detectorBuffer, 0);
            preFilter.processMonoBandPass (detectorBuffer, 1);
        }

        if (audition)
        {
            auto& auditionBuffer = context.auditionBuffer;
            // The audition buffer may be shorter than the working block, so only the part that
            // fits is written.
            const int room = juce::jmin (length, auditionBuffer.getNumSamples() - offset);

            if (room > 0)
                juce::FloatVectorOperations::copy (auditionBuffer.getWritePointer (0, offset), detector, room);
        }

        followDetector (offset, length, gain, releaseCoefficient);
    }
}

void SynthControlRuntime::followDetector (int blockOffset, int numSamples, float gain, float releaseCoefficient) noexcept
{
    const auto* const detector = detectorBuffer.getReadPointer (0);
    auto* const display = control.triggerDisplay.getWritePointer (0);
    const auto& hostValues = document.hostValues;
    const auto key = triggerKey();
    int displayIndex = control.triggerDisplayIndex;

    // Guards against an index that is out of range, since the value comes from the document's
    // control block.
    if (! juce::isPositiveAndBelow (displayIndex, DataModelSynthControl::triggerDisplaySize))
        displayIndex = 0;

    for (int i = 0; i < numSamples; ++i)
    {
        // Clipped at 1 (0 dB), so the detector level stays between -100 and 0 dB.
        const float x = std::min (std::abs (detector[i] * gain), 1.0f);
        float d = juce::Decibels::gainToDecibels (x, silenceDb);

        // Instant attack, release in dB.
        if (d <= detectorLevel)
            d = (1.0f - releaseCoefficient) * d + releaseCoefficient * detectorLevel;

        detectorLevel = d;

        const float level = d <= silenceDb ? 0.0f : std::pow (10.0f, d / 20.0f);
        const auto time = (std::int32_t) (blockOffset + i);

        // Hysteresis between the two thresholds. If the queue is full the push fails and the state
        // is kept, so the same transition is tried again on the next sample.
        if (triggered && level < hostValues.triggerOffThreshold)
        {
            if (releases.push ({ time, key }))
                triggered = false;
        }
        else if (! triggered && level > hostValues.triggerOnThreshold)
        {
            if (noteOns.push ({ time, key, 1.0f }))
                triggered = true;
        }

        if (displayCounter == 0)
        {
            // The trigger state is added on top of the level: level 0.3 reads 1.3 while triggered
            // and 0.3 while not.
            display[displayIndex] = (triggered ? 1.0f : 0.0f) + level;

            if (++displayIndex == DataModelSynthControl::triggerDisplaySize)
                displayIndex = 0;

            // Stored after each write so the display's reader sees the latest position.
            control.triggerDisplayIndex = displayIndex;
        }

        // The counter is a member, so the decimation carries across block boundaries.
        if (++displayCounter >= displayDecimation)
            displayCounter = 0;
    }
}

//==============================================================================
void SynthControlRuntime::dispatchEventsDueAt (std::int32_t now) noexcept
{
    // Each pass dispatches at most one event per queue, in the order release, note-on, bend,
    // controller. A note-off and a note-on for the same key at one sample therefore release before
    // they restart.
    while (releases.isDueAt (now) || noteOns.isDueAt (now) || bends.isDueAt (now) || controllers.isDueAt (now))
    {
        if (releases.isDueAt (now))
        {
            release (releases.next().code);
            releases.advance();
        }

        if (noteOns.isDueAt (now))
        {
            const auto& event = noteOns.next();
            voices.noteOn (event.key, event.velocity, true);
            noteOns.advance();
        }

        if (bends.isDueAt (now))
        {
            context.setPitchWheel (bends.next().value);
            bends.advance();
        }

        if (controllers.isDueAt (now))
        {
            const auto& event = controllers.next();

            if (event.number < 0)
                context.midiControllers.fill (0.0f);
            else
                context.setMidiController (event.number, event.value);

            controllers.advance();
        }
    }

    // Searching only after `now` stops these events from being dispatched again.
    nextEventTime = nextEventTimeAfter (now);
}

void SynthControlRuntime::release (std::int32_t code) noexcept
{
    switch (code)
    {
        case releaseAllNotes: voices.releaseAll(); break;
        case stopAllVoices:   voices.stopAll(); break;
        // Any other code is a key from 0 to 127.
        default:              voices.noteOff (code); break;
    }
}
} // namespace tarvex
