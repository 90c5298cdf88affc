/*
 * Creates the pitch tracker's six parameters and routes its first input port to the audio input
 * that "inputsrc" selects. It also builds the runtime unit that produces the output. Making the
 * parameters also empties the display history, so the display starts without earlier output.
 */
#include "DataModelPitchTrackerModSource.h"

#include "catalogue/FollowerParameters.h"
#include "datamodel/ChoiceText.h"
#include "datamodel/MidiNoteText.h"
#include "units/sources/SynthPitchTrackerModSource.h"

#include <algorithm>
#include <array>

namespace tarvex
{
DataModelPitchTrackerModSource::DataModelPitchTrackerModSource (int typeId, const juce::ValueTree& source)
    : DataModelModSourceBase (typeId, source)
{
}

DataModelPitchTrackerModSource::~DataModelPitchTrackerModSource() = default;

void DataModelPitchTrackerModSource::createParameters()
{
    inputSource = addParameter (FollowerParameters::createInputSource());
    outputMode = addParameter (std::make_unique<DataModelInt> ("outmode", 0, 0, 1, 1, outputModeToText));
    // The base note runs from MIDI note 36 to 83, defaulting to the lowest, and is shown as a note
    // name.
    baseNote = addParameter (std::make_unique<DataModelInt> ("basenote", 36, 36, 83, 1, midiNoteToText));
    // The span runs from 1 to 48 semitones, defaulting to 24, which is two octaves above the base
    // note.
    range = addParameter (std::make_unique<DataModelInt> ("strange", 24, 1, 48, 1, midiNoteToText));
    quality = addParameter (std::make_unique<DataModelFloat> ("quali", 0.5f, 0.0f, 1.0f, 0.01f));
    smoothing = addParameter (std::make_unique<DataModelFloat> ("smooth", 0.0f, 0.0f, 1.0f, 0.01f));

    // Both the buffer and its write index are reset, so the next write starts at the buffer's
    // beginning.
    pitchHistory.buffer.clear();
    pitchHistory.writeIndex = 0;
}

juce::String DataModelPitchTrackerModSource::outputModeToText (int mode)
{
    static constexpr std::array<const char*, 2> names { "Pitch", "Clarity" };
    // The clamp maps any out-of-range mode to the nearest name: 5 reads "Clarity" and -1 reads
    // "Pitch", so choiceText never returns its empty text here.
    return choiceText (names, std::clamp (mode, 0, 1));
}

int DataModelPitchTrackerModSource::getInputConnection (int port) const
{
    // Only port 0 has a connection; any other port reports none.
    return port == 0 ? FollowerParameters::inputConnection (*inputSource) : PortConnection::none;
}

std::unique_ptr<SynthUnitBase> DataModelPitchTrackerModSource::createSynthUnit()
{
    return std::make_unique<SynthPitchTrackerModSource> (*this);
}
} // namespace tarvex
