/*
 * Sets up the Intonation source: its input choice, mode and recording duration. It empties both
 * recorded curves, clears the two recording flags and maps input port 0 from "inputsrc".
 * createSynthUnit gives the new runtime unit a fixed 44100 Hz sample rate.
 */
#include "DataModelIntonationToolModSource.h"

#include "catalogue/FollowerParameters.h"
#include "datamodel/ChoiceText.h"
#include "units/sources/SynthIntonationToolModSource.h"

#include <algorithm>
#include <array>

namespace tarvex
{
DataModelIntonationToolModSource::DataModelIntonationToolModSource (int typeId, const juce::ValueTree& source)
    : DataModelModSourceBase (typeId, source)
{
}

DataModelIntonationToolModSource::~DataModelIntonationToolModSource() = default;

void DataModelIntonationToolModSource::createParameters()
{
    // Unlike the followers' input, this one gets no commit gate.
    inputSource = addParameter (FollowerParameters::createInputSource());
    operationMode = addParameter (std::make_unique<DataModelInt> ("opmode", 0, 0, 1, 1, operationModeToText));
    // From 1 to 10 s in 0.01 s steps, 1 s by default.
    duration = addParameter (std::make_unique<DataModelFloat> ("refdur", 1.0f, 1.0f, 10.0f, 0.01f));

    // Each curve gets two channels of capacity (10240) points, zeroed, with a count of 0. No
    // points from an earlier recording survive this call.
    for (auto* curve : { &referenceCurve, &comparisonCurve })
    {
        curve->points.setSize (2, IntonationCurve::capacity);
        curve->points.clear();
        curve->count = 0;
    }

    // Cleared together with the curves, so no pending request or running recording outlives them.
    recordRequest = false;
    recording = false;
}

juce::String DataModelIntonationToolModSource::operationModeToText (int mode)
{
    // The clamp maps any mode outside 0..1 to the nearest name: 5 gives "Comparison" and -1 gives
    // "Reference".
    static constexpr std::array<const char*, 2> names { "Reference", "Comparison" };
    return choiceText (names, std::clamp (mode, 0, 1));
}

int DataModelIntonationToolModSource::getInputConnection (int port) const
{
    return port == 0 ? FollowerParameters::inputConnection (*inputSource) : PortConnection::none;
}

std::unique_ptr<SynthUnitBase> DataModelIntonationToolModSource::createSynthUnit()
{
    auto unit = std::make_unique<SynthIntonationToolModSource> (*this);
    // The unit starts at 44100 Hz before it is returned.
    unit->setSampleRate (44100.0);
    return unit;
}
} // namespace tarvex
