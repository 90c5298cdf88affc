/*
 * Declares the debug sample player's file path parameter and creates its runtime unit.
 */
#include "DataModelDebugSampleDevice.h"

#include "units/generators/SynthDebugSampleDevice.h"

namespace tarvex
{
DataModelDebugSampleDevice::DataModelDebugSampleDevice (int typeId, const juce::ValueTree& source)
    : DataModelDeviceBase (typeId, source)
{
}

void DataModelDebugSampleDevice::createParameters()
{
    // An empty path is the default, so a new device names no file.
    path = addParameter (std::make_unique<DataModelString> ("spath", juce::String()));
}

std::unique_ptr<SynthUnitBase> DataModelDebugSampleDevice::createSynthUnit()
{
    return std::make_unique<SynthDebugSampleDevice> (*this);
}
} // namespace tarvex
