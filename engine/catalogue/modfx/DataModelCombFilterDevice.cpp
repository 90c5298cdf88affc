/*
 * Declares the "Flanger" controls, all four of them mod targets with no silence gate, and builds
 * its runtime unit from this model.
 */
#include "DataModelCombFilterDevice.h"

#include "units/modfx/SynthCombFilterDevice.h"

namespace tarvex
{
DataModelCombFilterDevice::DataModelCombFilterDevice (int typeId, const juce::ValueTree& source)
    : DataModelDeviceBase (typeId, source)
{
}

void DataModelCombFilterDevice::createParameters()
{
    frequency = addModTarget (std::make_unique<DataModelFrequencyModTarget> ("freq", 523.25f, 16.0f, 16000.0f), "Frequency");
    // Feedback is bipolar, -1..1, starting at 0; damping starts midway at 0.5, and dry/wet starts
    // at an even 0.5.
    feedback = addModTarget (std::make_unique<DataModelGenericModTarget> ("fb", 0.0f, -1.0f, 1.0f, 0.001f), "Feedback");
    damping = addModTarget (std::make_unique<DataModelGenericModTarget> ("damp", 0.5f, 0.0f, 1.0f, 0.001f), "Damp");
    dryWet = addModTarget (std::make_unique<DataModelGenericModTarget> ("drywet", 0.5f, 0.0f, 1.0f, 0.001f), "Dry/Wet");
    makeOnSwitchLive();
}

std::unique_ptr<SynthUnitBase> DataModelCombFilterDevice::createSynthUnit()
{
    // Each call makes a new unit whose ownership passes to the caller.
    return std::make_unique<SynthCombFilterDevice> (*this);
}
} // namespace tarvex
