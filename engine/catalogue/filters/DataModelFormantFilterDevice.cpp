/*
 * Registers the vowel filter's character choice with the silenced commit gate, then vowel, q and
 * dry/wet as mod targets, and makes the on switch live; createSynthUnit gives the runtime unit
 * this model.
 */
#include "DataModelFormantFilterDevice.h"

#include "datamodel/ChoiceText.h"
#include "units/filters/SynthFormantFilterDevice.h"

#include <array>

namespace tarvex
{
DataModelFormantFilterDevice::DataModelFormantFilterDevice (int typeId, const juce::ValueTree& source)
    : DataModelDeviceBase (typeId, source)
{
}

juce::String DataModelFormantFilterDevice::characterToText (int value)
{
    // Indexed by Character: talkbox shows as "Talkbox", vowelize as "Vowelize".
    static constexpr std::array<const char*, 2> names { "Talkbox", "Vowelize" };
    return choiceText (names, value);
}

void DataModelFormantFilterDevice::createParameters()
{
    // Range talkbox..vowelize, default talkbox, so stored values are 0 or 1.
    character = addParameter (std::make_unique<DataModelInt> ("filtertpe", talkbox, talkbox, vowelize, 1, characterToText));
    character->addCommitGate (CommitGate::silenced);

    vowel = addModTarget (std::make_unique<DataModelGenericModTarget> ("vowel", 0.5f, 0.0f, 1.0f, 0.001f), "Vowel");
    // q defaults to 0.2 and vowel to 0.5, the middle of the vowel table.
    q = addModTarget (std::make_unique<DataModelGenericModTarget> ("q", 0.2f, 0.0f, 1.0f, 0.001f), "Q");
    dryWet = addModTarget (std::make_unique<DataModelGenericModTarget> ("drywet", 1.0f, 0.0f, 1.0f, 0.001f), "Dry/Wet");

    makeOnSwitchLive();
}

std::unique_ptr<SynthUnitBase> DataModelFormantFilterDevice::createSynthUnit()
{
    return std::make_unique<SynthFormantFilterDevice> (*this);
}
} // namespace tarvex
