/*
 * Declares the Panning controls, names the pan laws and makes the runtime unit.
 */
#include "DataModelPanningDevice.h"

#include "datamodel/ChoiceText.h"
#include "units/routing/SynthPanningDevice.h"

#include <array>

namespace tarvex
{
DataModelPanningDevice::DataModelPanningDevice (int typeId, const juce::ValueTree& source)
    : DataModelStatelessDevice (typeId, source, true)
{
}

juce::String DataModelPanningDevice::panLawToText (int law)
{
    // Indexed by the PanLaw values, so the order must match the enum: law 1, sineCosine, shows "-3
    // dB".
    static constexpr std::array<const char*, 4> names { "-0 dB", "-3 dB", "-4.5 dB", "-6 dB" };
    return choiceText (names, law);
}

void DataModelPanningDevice::createParameters()
{
    width = addModTarget (std::make_unique<DataModelGenericModTarget> ("stwidth", 1.0f, 0.0f, 1.0f, 0.001f), "Width");
    pan = addModTarget (std::make_unique<DataModelGenericModTarget> ("stpan", 0.0f, -1.0f, 1.0f, 0.001f), "Pan");
    compensation = addParameter (std::make_unique<DataModelBool> ("cmpgn", true));
    // Defaults to sineCosine, with a range from balance to linear in steps of 1, covering the four
    // laws 0..3.
    panLaw = addParameter (std::make_unique<DataModelInt> ("pnlaw", sineCosine, balance, linear, 1, panLawToText));
    // Gated to silence; makeOnSwitchLive is not called here, unlike in the other effect devices.
    panLaw->addCommitGate (CommitGate::silenced);
}

std::unique_ptr<SynthUnitBase> DataModelPanningDevice::createSynthUnit()
{
    return std::make_unique<SynthPanningDevice> (*this);
}
} // namespace tarvex
