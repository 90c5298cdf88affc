/*
 * Builds the runtime unit for each of the five MIDI sources, handing it the data model it reads.
 * It also gives the controller source its one parameter, "ccidx", whose value text names the
 * controller.
 */
#include "DataModelMidiModSources.h"

#include "units/sources/SynthMidiModSources.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace tarvex
{
std::unique_ptr<SynthUnitBase> DataModelMidiVelocityModSource::createSynthUnit()
{
    return std::make_unique<SynthMidiVelocityModSource> (*this);
}

std::unique_ptr<SynthUnitBase> DataModelMidiKeyModSource::createSynthUnit()
{
    return std::make_unique<SynthMidiKeyModSource> (*this);
}

std::unique_ptr<SynthUnitBase> DataModelMidiPitchBendModSource::createSynthUnit()
{
    return std::make_unique<SynthMidiPitchBendModSource> (*this);
}

std::unique_ptr<SynthUnitBase> DataModelMidiCCModSource::createSynthUnit()
{
    return std::make_unique<SynthMidiCCModSource> (*this);
}

std::unique_ptr<SynthUnitBase> DataModelMidiGateModSource::createSynthUnit()
{
    return std::make_unique<SynthMidiGateModSource> (*this);
}

//==============================================================================
DataModelMidiCCModSource::DataModelMidiCCModSource (int typeId, const juce::ValueTree& source)
    : DataModelModSourceBase (typeId, source)
{
}

void DataModelMidiCCModSource::createParameters()
{
    // "ccidx" defaults to controller 1 and runs 0..127 in steps of 1, with controllerToText giving
    // the text shown for each value.
    controllerNumber = addParameter (std::make_unique<DataModelInt> ("ccidx", 1, 0, 127, 1, controllerToText));
}

juce::String DataModelMidiCCModSource::controllerToText (int controller)
{
    // JUCE gives null for a controller number it has no name for; that number's text is then the
    // number itself.
    if (const auto* name = juce::MidiMessage::getControllerName (controller))
        return name;

    return juce::String (controller);
}
} // namespace tarvex
