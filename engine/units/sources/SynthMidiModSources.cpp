/*
 * Holds the five MIDI sources. Controller and pitch bend register a smoother and step it every
 * sample towards the engine context's current value. Velocity and key write their output only
 * inside note callbacks, reading the dispatched note through currentNoteOf.
 */
#include "SynthMidiModSources.h"

#include "catalogue/sources/DataModelMidiModSources.h"
#include "runtime/EngineContext.h"
#include "runtime/VoiceContext.h"
#include "units/DirectProcessCommand.h"

namespace tarvex
{
namespace
{
    // The note event being dispatched to the unit's voice; null outside note commands.
    const NoteValues* currentNoteOf (const SynthUnitBase& unit) noexcept
    {
        // A unit without a voice context gets null, so the callbacks below leave its output
        // unchanged.
        return unit.voiceContext != nullptr ? unit.voiceContext->currentNote : nullptr;
    }
} // namespace

// The smoother follows no stored value; process hands it the target through stepTowards each
// sample.
SynthMidiCCModSource::SynthMidiCCModSource (DataModelMidiCCModSource& source)
    : SynthModSourceBase (source, source.outputValue),
      controllerIndex (source.getControllerNumber().committedValue),
      smoother (1, nullptr)
{
    addSmoother (smoother);
    installDirectProcessCommand (*this);
}

void SynthMidiCCModSource::update()
{
    // Clamped once per block so that process can index the table without a check; a stored 200
    // reads the last controller.
    controllerNumber = juce::jlimit (0, EngineContext::numMidiControllers - 1, (int) controllerIndex);
}

void SynthMidiCCModSource::process()
{
    modulationOutputs[0] = smoother.stepTowards (context->midiControllers[(size_t) controllerNumber]);
}

//==============================================================================
SynthMidiPitchBendModSource::SynthMidiPitchBendModSource (DataModelMidiPitchBendModSource& source)
    : SynthModSourceBase (source, source.outputValue),
      smoother (1, nullptr)
{
    addSmoother (smoother);
    installDirectProcessCommand (*this);
}

void SynthMidiPitchBendModSource::process()
{
    modulationOutputs[0] = smoother.stepTowards (context->pitchBend);
}

//==============================================================================
SynthMidiVelocityModSource::SynthMidiVelocityModSource (DataModelMidiVelocityModSource& source)
    : SynthModSourceBase (source, source.outputValue)
{
}

void SynthMidiVelocityModSource::noteOn()
{
    // Outside a note command nothing is written, and the output keeps the previous velocity, or 0
    // after resetState.
    if (const auto* note = currentNoteOf (*this))
        modulationOutputs[0] = note->velocity;
}

//==============================================================================
SynthMidiKeyModSource::SynthMidiKeyModSource (DataModelMidiKeyModSource& source)
    : SynthModSourceBase (source, source.outputValue)
{
}

void SynthMidiKeyModSource::updateKey()
{
    // Key 60 gives about 0.472, and key 127 gives 1.
    if (const auto* note = currentNoteOf (*this))
        modulationOutputs[0] = (float) note->key / 127.0f;
}

//==============================================================================
SynthMidiGateModSource::SynthMidiGateModSource (DataModelMidiGateModSource& source)
    : SynthModSourceBase (source, source.outputValue)
{
}
} // namespace tarvex
