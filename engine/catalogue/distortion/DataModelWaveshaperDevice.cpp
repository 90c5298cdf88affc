/*
 * Registers the drawn transfer curve and dry/wet, makes the on switch live, and builds the runtime
 * unit from this model.
 */
#include "DataModelWaveshaperDevice.h"

#include "units/distortion/SynthWaveshaperDevice.h"

namespace tarvex
{
DataModelWaveshaperDevice::DataModelWaveshaperDevice (int typeId, const juce::ValueTree& source)
    : DataModelDeviceBase (typeId, source)
{
}

void DataModelWaveshaperDevice::createParameters()
{
    curve = addParameter (std::make_unique<DataModelUserCurve> ("wscurve", 2, 2, 16));
    // Dry/wet defaults to 1, fully processed.
    dryWet = addModTarget (std::make_unique<DataModelGenericModTarget> ("drywet", 1.0f, 0.0f, 1.0f, 0.001f), "Dry/Wet");
    makeOnSwitchLive();
}

std::unique_ptr<SynthUnitBase> DataModelWaveshaperDevice::createSynthUnit()
{
    return std::make_unique<SynthWaveshaperDevice> (*this);
}
} // namespace tarvex
