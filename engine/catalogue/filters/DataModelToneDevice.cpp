/*
 * Declares the tone stack's three band amounts as modulation targets, makes its on switch live and
 * creates its runtime unit.
 */
#include "DataModelToneDevice.h"

#include "units/filters/SynthToneDevice.h"

namespace tarvex
{
DataModelToneDevice::DataModelToneDevice (int typeId, const juce::ValueTree& source)
    : DataModelDeviceBase (typeId, source)
{
}

void DataModelToneDevice::createParameters()
{
    // Each amount starts at 1, the top of its 0..1 range, with a step of 0.01.
    low = addModTarget (std::make_unique<DataModelGenericModTarget> ("lowamt", 1.0f, 0.0f, 1.0f, 0.01f), "Low");
    mid = addModTarget (std::make_unique<DataModelGenericModTarget> ("midamt", 1.0f, 0.0f, 1.0f, 0.01f), "Mid");
    high = addModTarget (std::make_unique<DataModelGenericModTarget> ("highamt", 1.0f, 0.0f, 1.0f, 0.01f), "High");

    makeOnSwitchLive();
}

std::unique_ptr<SynthUnitBase> DataModelToneDevice::createSynthUnit()
{
    return std::make_unique<SynthToneDevice> (*this);
}
} // namespace tarvex
