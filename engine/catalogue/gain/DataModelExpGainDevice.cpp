/*
 * Sets up the decibel gain device, whose law change is not gated, and declares its exponential
 * gain target after the shared law parameters.
 */
#include "DataModelExpGainDevice.h"

#include "units/gain/SynthExpGainDevice.h"

namespace tarvex
{
// Passing false means a change of law commits at once.
DataModelExpGainDevice::DataModelExpGainDevice (int typeId, const juce::ValueTree& source)
    : DataModelGainLawDevice (typeId, source, false)
{
}

void DataModelExpGainDevice::createParameters()
{
    // The shared law parameters come first, then the gain target.
    createLawParameters();
    gain = addModTarget (std::make_unique<DataModelExpGainModTarget> ("gain"));
}

std::unique_ptr<SynthUnitBase> DataModelExpGainDevice::createSynthUnit()
{
    return std::make_unique<SynthExpGainDevice> (*this);
}
} // namespace tarvex
