/*
 * Registers the multimode filter's cutoff, q and drive targets, its sixteen-way type choice with
 * the silenced commit gate, and dry/wet, then builds the runtime unit. Unlike the other types
 * shown it never calls makeOnSwitchLive, so its on switch keeps the base behaviour.
 */
#include "DataModelMultimodeFilterDevice.h"

#include "datamodel/ChoiceText.h"
#include "units/filters/SynthMultimodeFilterDevice.h"

#include <array>

namespace tarvex
{
DataModelMultimodeFilterDevice::DataModelMultimodeFilterDevice (int typeId, const juce::ValueTree& source)
    : DataModelDeviceBase (typeId, source)
{
}

juce::String DataModelMultimodeFilterDevice::filterTypeToText (int type)
{
    // Indexed by FilterType: 0 lowPass12 is "LP12", 6 vintageLowPass12 is "Vintage LP12", 15
    // allPass24 is "Allpass 24"; the order must stay in step with the enum.
    static constexpr std::array<const char*, 16> names { "LP12",          "LP24",          "BP12",          "BP24",
                                                         "HP12",          "HP24",          "Vintage LP12",  "Vintage LP24",
                                                         "Vintage BP12",  "Vintage BP24",  "Vintage HP12",  "Vintage HP24",
                                                         "Notch 12",      "Notch 24",      "Allpass 12",    "Allpass 24" };
    return choiceText (names, type);
}

void DataModelMultimodeFilterDevice::createParameters()
{
    // Cutoff defaults to 523.25 Hz within 20..16000 Hz.
    cutoff = addModTarget (std::make_unique<DataModelFrequencyModTarget> ("cutoff", 523.25f, 20.0f, 16000.0f), "Cutoff");
    q = addModTarget (std::make_unique<DataModelGenericModTarget> ("q", 0.2f, 0.0f, 1.0f, 0.001f), "Q");
    drive = addModTarget (std::make_unique<DataModelGenericModTarget> ("drive", 0.0f, 0.0f, 1.0f, 0.001f), "Drive");

    // Range lowPass12..allPass24 gives values 0..15, one per name in filterTypeToText.
    filterType = addParameter (std::make_unique<DataModelInt> ("filtertpe", lowPass12, lowPass12, allPass24, 1, filterTypeToText));
    filterType->addCommitGate (CommitGate::silenced);

    // Dry/wet defaults to 1, fully filtered.
    dryWet = addModTarget (std::make_unique<DataModelGenericModTarget> ("drywet", 1.0f, 0.0f, 1.0f, 0.001f), "Dry/Wet");
}

std::unique_ptr<SynthUnitBase> DataModelMultimodeFilterDevice::createSynthUnit()
{
    return std::make_unique<SynthMultimodeFilterDevice> (*this);
}
} // namespace tarvex
