#include "DataModelDebugSampleDevice.h"

#include "datamodel/DataModelSampleFile.h"
#include "units/generators/SynthDebugSampleDevice.h"

namespace tarvex
{
DataModelDebugSampleDevice::DataModelDebugSampleDevice (int typeId, const juce::ValueTree& source)
    : DataModelDeviceBase (typeId, source)
{
}

void DataModelDebugSampleDevice::createParameters()
{
    // Its file is asked for as the document names it, so that the files of all of a document's
    // Sample devices load side by side, and a render waits once for all of those that do not
    // answer rather than for each in turn as its device first plays.
    path = addParameter (std::make_unique<DataModelSampleFile> ("spath", juce::String(), "string"));
}

std::unique_ptr<SynthUnitBase> DataModelDebugSampleDevice::createSynthUnit()
{
    return std::make_unique<SynthDebugSampleDevice> (*this);
}
} // namespace tarvex
