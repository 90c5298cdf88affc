/*
 * Declares the Voice Shift controls and makes its runtime unit: pitch, formants and dry/wet are
 * modulation targets, while the semitone snap is a plain switch.
 */
#include "DataModelVocalPitchDevice.h"

#include "units/pitch/SynthVocalPitchDevice.h"

namespace tarvex
{
DataModelVocalPitchDevice::DataModelVocalPitchDevice (int typeId, const juce::ValueTree& source)
    : DataModelDeviceBase (typeId, source)
{
}

void DataModelVocalPitchDevice::createParameters()
{
    // A full octave either way, with a default of no shift.
    pitch = addModTarget (std::make_unique<DataModelGenericModTarget> ("st", 0.0f, -12.0f, 12.0f, 0.001f), "Pitch");
    formants = addModTarget (std::make_unique<DataModelGenericModTarget> ("fmt", 0.0f, -1.0f, 1.0f, 0.001f), "Formants");
    // A plain bool, so unlike the three targets around it the snap cannot be modulated.
    quantise = addParameter (std::make_unique<DataModelBool> ("qtize", false));
    dryWet = addModTarget (std::make_unique<DataModelGenericModTarget> ("drywet", 1.0f, 0.0f, 1.0f, 0.001f), "Dry/Wet");

    makeOnSwitchLive();
}

std::unique_ptr<SynthUnitBase> DataModelVocalPitchDevice::createSynthUnit()
{
    return std::make_unique<SynthVocalPitchDevice> (*this);
}
} // namespace tarvex
