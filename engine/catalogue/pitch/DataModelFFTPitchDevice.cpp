/*
 * Declares the "FFT Shift" controls; quality and mid/side both wait for silence, and unlike every
 * other device here it never calls makeOnSwitchLive.
 */
#include "DataModelFFTPitchDevice.h"

#include "units/pitch/SynthFFTPitchDevice.h"

namespace tarvex
{
DataModelFFTPitchDevice::DataModelFFTPitchDevice (int typeId, const juce::ValueTree& source)
    : DataModelDeviceBase (typeId, source)
{
}

juce::String DataModelFFTPitchDevice::qualityToText (int value)
{
    // Any value below 1, including negatives, reads "Low".
    return value < 1 ? "Low" : "High";
}

void DataModelFFTPitchDevice::createParameters()
{
    // Pitch runs ±12 semitones, starting at 0.
    pitch = addModTarget (std::make_unique<DataModelGenericModTarget> ("st", 0.0f, -12.0f, 12.0f, 0.001f), "Pitch");

    quality = addParameter (std::make_unique<DataModelInt> ("qual", 0, 0, 1, 1, qualityToText));
    quality->addCommitGate (CommitGate::silenced);

    midSide = addParameter (std::make_unique<DataModelBool> ("altster", false));
    midSide->addCommitGate (CommitGate::silenced);

    dryWet = addModTarget (std::make_unique<DataModelGenericModTarget> ("drywet", 1.0f, 0.0f, 1.0f, 0.001f), "Dry/Wet");
}

std::unique_ptr<SynthUnitBase> DataModelFFTPitchDevice::createSynthUnit()
{
    return std::make_unique<SynthFFTPitchDevice> (*this);
}
} // namespace tarvex
