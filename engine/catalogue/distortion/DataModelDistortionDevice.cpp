/*
 * Builds the distortion type's parameters in a fixed order and gives its runtime unit a reference
 * to this model. createParameters registers pre gain, symmetry and post gain as mod targets, then
 * the curve choice, dry/wet and the DC filter switch; the curve and DC switch carry the silenced
 * commit gate, and the on switch is made live last.
 */
#include "DataModelDistortionDevice.h"

#include "datamodel/ChoiceText.h"
#include "units/distortion/SynthDistortionDevice.h"

#include <array>

namespace tarvex
{
DataModelDistortionDevice::DataModelDistortionDevice (int typeId, const juce::ValueTree& source)
    : DataModelDeviceBase (typeId, source)
{
}

juce::String DataModelDistortionDevice::curveToText (int curveIndex)
{
    // Indexed by the Curve enum: sine shows as "Soft", tanh "Medium", quintic "Hard", hyperbolic
    // "Fuzzy".
    static constexpr std::array<const char*, 4> names { "Soft", "Medium", "Hard", "Fuzzy" };
    return choiceText (names, curveIndex);
}

void DataModelDistortionDevice::createParameters()
{
    preGain = addModTarget (std::make_unique<DataModelDecibelGainModTarget> ("ingain", 0.0f, -12.0f, 48.0f), "Pre Gain");
    symmetry = addModTarget (std::make_unique<DataModelGenericModTarget> ("symmetry", 0.0f, -1.0f, 1.0f, 0.001f), "Symmetry");
    postGain = addModTarget (std::make_unique<DataModelDecibelGainModTarget> ("outgain", 0.0f, -100.0f, 0.0f), "Post Gain");

    // Default and minimum sine, maximum hyperbolic, step 1, so the stored values run 0..3, each
    // named by curveToText.
    curve = addParameter (std::make_unique<DataModelInt> ("disttpe", sine, sine, hyperbolic, 1, curveToText));
    curve->addCommitGate (CommitGate::silenced);

    dryWet = addModTarget (std::make_unique<DataModelGenericModTarget> ("drywet", 1.0f, 0.0f, 1.0f, 0.001f), "Dry/Wet");

    dcFilter = addParameter (std::make_unique<DataModelBool> ("dcfilter", false));
    dcFilter->addCommitGate (CommitGate::silenced);

    makeOnSwitchLive();
}

std::unique_ptr<SynthUnitBase> DataModelDistortionDevice::createSynthUnit()
{
    return std::make_unique<SynthDistortionDevice> (*this);
}
} // namespace tarvex
