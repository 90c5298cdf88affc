/*
 * Declares the grain delay's five modulation targets and creates its runtime unit over this model.
 * The delay time and the 0..1 targets come from the shared DelayParameters builders.
 */
#include "DataModelGrainDelayDevice.h"

#include "DelayParameters.h"
#include "units/delays/SynthGrainDelayDevice.h"

namespace tarvex
{
DataModelGrainDelayDevice::DataModelGrainDelayDevice (int typeId, const juce::ValueTree& source)
    : DataModelDeviceBase (typeId, source)
{
}

void DataModelGrainDelayDevice::createParameters()
{
    delayTime = addModTarget (DelayParameters::makeDelayTime(), "Delay");
    // Pitch spans -24 to +12 semitones with a default of 0. Rate spans 1 to 100 grains per second.
    pitch = addModTarget (std::make_unique<DataModelGenericModTarget> ("pitch", 0.0f, -24.0f, 12.0f, 0.001f), "Pitch");
    rate = addModTarget (std::make_unique<DataModelGenericModTarget> ("rate", 1.0f, 1.0f, 100.0f, 0.001f), "Rate");
    // Feedback defaults to 0; dry/wet defaults to an even 0.5 mix.
    feedback = addModTarget (DelayParameters::makeUnitTarget ("feedback", 0.0f), "Feedback");
    dryWet = addModTarget (DelayParameters::makeUnitTarget ("drywet", 0.5f), "Dry/Wet");

    makeOnSwitchLive();
}

std::unique_ptr<SynthUnitBase> DataModelGrainDelayDevice::createSynthUnit()
{
    return std::make_unique<SynthGrainDelayDevice> (*this);
}
} // namespace tarvex
