/*
 * Declares the "Chorus" controls and builds its runtime unit from this model; the stereo spread
 * choice is the only control held back until silence.
 */
#include "DataModelChorusDevice.h"

#include "datamodel/ChoiceText.h"
#include "units/modfx/SynthChorusDevice.h"

#include <array>

namespace tarvex
{
DataModelChorusDevice::DataModelChorusDevice (int typeId, const juce::ValueTree& source)
    : DataModelDeviceBase (typeId, source)
{
}

juce::String DataModelChorusDevice::spreadToText (int spreadIndex)
{
    // Indexed by the Spread value: off is 0, spreadPhase is 1.
    static constexpr std::array<const char*, 2> names { "Off", "Spread Phase" };
    return choiceText (names, spreadIndex);
}

void DataModelChorusDevice::createParameters()
{
    modulation = addModTarget (std::make_unique<DataModelGenericModTarget> ("dlytime", 0.5f, 0.0f, 1.0f, 0.001f), "Modulation");
    feedback = addModTarget (std::make_unique<DataModelGenericModTarget> ("feedback", 0.0f, 0.0f, 1.0f, 0.001f), "Feedback");
    // Pre-delay and range are plain float parameters in seconds, not mod targets, stepped at
    // 0.00001 s; range starts at 0.001 so it cannot reach zero, while pre-delay can.
    preDelay = addParameter (std::make_unique<DataModelFloat> ("prdly", 0.0125f, 0.0f, 0.025f, 0.00001f));
    range = addParameter (std::make_unique<DataModelFloat> ("range", 0.0125f, 0.001f, 0.025f, 0.00001f));

    spread = addParameter (std::make_unique<DataModelInt> ("stspread", off, off, spreadPhase, 1, spreadToText));
    // A new spread choice waits for silence before it commits.
    spread->addCommitGate (CommitGate::silenced);

    dryWet = addModTarget (std::make_unique<DataModelGenericModTarget> ("drywet", 0.5f, 0.0f, 1.0f, 0.001f), "Dry/Wet");
    makeOnSwitchLive();
}

std::unique_ptr<SynthUnitBase> DataModelChorusDevice::createSynthUnit()
{
    return std::make_unique<SynthChorusDevice> (*this);
}
} // namespace tarvex
