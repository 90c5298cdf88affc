/*
 * Declares the "Freq Shift" controls and builds its runtime unit from this model; the stereo
 * spread choice is the only control that waits for silence.
 */
#include "DataModelFrequencyShifterDevice.h"

#include "datamodel/ChoiceText.h"
#include "units/pitch/SynthFrequencyShifterDevice.h"

#include <array>

namespace tarvex
{
DataModelFrequencyShifterDevice::DataModelFrequencyShifterDevice (int typeId, const juce::ValueTree& source)
    : DataModelDeviceBase (typeId, source)
{
}

juce::String DataModelFrequencyShifterDevice::spreadToText (int spread)
{
    // Index 0 is "Off" and 1 is "Spread Up/Down", matching the 0..1 range given below.
    static constexpr std::array<const char*, 2> names { "Off", "Spread Up/Down" };
    return choiceText (names, spread);
}

void DataModelFrequencyShifterDevice::createParameters()
{
    // Shift is in hertz, -1000..1000, starting at 0, so it can be set in either direction.
    shift = addModTarget (std::make_unique<DataModelGenericModTarget> ("shift", 0.0f, -1000.0f, 1000.0f, 0.001f), "Shift");
    feedback = addModTarget (std::make_unique<DataModelGenericModTarget> ("feedback", 0.0f, 0.0f, 1.0f, 0.001f), "Feedback");

    // Uses the literals 0 and 1 for its default and bounds rather than an enum.
    stereoSpread = addParameter (std::make_unique<DataModelInt> ("stspread", 0, 0, 1, 1, spreadToText));
    stereoSpread->addCommitGate (CommitGate::silenced);

    dryWet = addModTarget (std::make_unique<DataModelGenericModTarget> ("drywet", 1.0f, 0.0f, 1.0f, 0.001f), "Dry/Wet");

    makeOnSwitchLive();
}

std::unique_ptr<SynthUnitBase> DataModelFrequencyShifterDevice::createSynthUnit()
{
    return std::make_unique<SynthFrequencyShifterDevice> (*this);
}
} // namespace tarvex
