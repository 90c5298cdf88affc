/*
 * Defines the MIDI modulation sources' document side. None of them builds a runtime unit yet, and
 * the CC source alone declares a parameter: a controller number shown by name.
 */
#include "DataModelMidiModSources.h"

#include "runtime/SynthUnitBase.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace tarvex
{
// No runtime MIDI sources yet: the builder refuses a graph that needs one.
std::unique_ptr<SynthUnitBase> DataModelMidiVelocityModSource::createSynthUnit() { return nullptr; }
std::unique_ptr<SynthUnitBase> DataModelMidiKeyModSource::createSynthUnit() { return nullptr; }
std::unique_ptr<SynthUnitBase> DataModelMidiPitchBendModSource::createSynthUnit() { return nullptr; }
std::unique_ptr<SynthUnitBase> DataModelMidiCCModSource::createSynthUnit() { return nullptr; }
std::unique_ptr<SynthUnitBase> DataModelMidiGateModSource::createSynthUnit() { return nullptr; }

//==============================================================================
DataModelMidiCCModSource::DataModelMidiCCModSource (int typeId, const juce::ValueTree& source)
    : DataModelModSourceBase (typeId, source)
{
}

void DataModelMidiCCModSource::createParameters()
{
    // The controller number defaults to 1 within 0..127, and controllerToText supplies its display
    // text.
    controllerNumber = addParameter (std::make_unique<DataModelInt> ("ccidx", 1, 0, 127, 1, controllerToText));
}

juce::String DataModelMidiCCModSource::controllerToText (int controller)
{
    // A controller that JUCE gives no name falls back to its plain number as text.
    if (const auto* name = juce::MidiMessage::getControllerName (controller))
        return name;

    return juce::String (controller);
}
} // namespace tarvex
