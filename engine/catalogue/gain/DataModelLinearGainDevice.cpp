/*
 * Sets up the linear gain device, whose law waits for silence, and declares its linear gain target
 * after the shared law parameters.
 */
#include "DataModelLinearGainDevice.h"

#include "units/gain/SynthLinearGainDevice.h"

namespace tarvex
{
// Passing true gates the law on silence.
DataModelLinearGainDevice::DataModelLinearGainDevice (int typeId, const juce::ValueTree& source)
    : DataModelGainLawDevice (typeId, source, true)
{
}

void DataModelLinearGainDevice::createParameters()
{
    createLawParameters();
    // The default 1.0 is unity gain, so a new device passes its input through unchanged.
    gain = addModTarget (std::make_unique<DataModelLinearGainModTarget> ("gain", 1.0f));
}

std::unique_ptr<SynthUnitBase> DataModelLinearGainDevice::createSynthUnit()
{
    return std::make_unique<SynthLinearGainDevice> (*this);
}
} // namespace tarvex
