/*
 * Sets up the "Ring Mod" device on the stateless base with a single dry/wet control, starting at
 * 1.0, plus a live on switch, and builds its runtime unit from this model.
 */
#include "DataModelRingModDevice.h"

#include "units/modfx/SynthRingModDevice.h"

namespace tarvex
{
DataModelRingModDevice::DataModelRingModDevice (int typeId, const juce::ValueTree& source)
    : DataModelStatelessDevice (typeId, source, false)
{
}

void DataModelRingModDevice::createParameters()
{
    dryWet = addModTarget (std::make_unique<DataModelGenericModTarget> ("drywet", 1.0f, 0.0f, 1.0f, 0.001f), "Dry/Wet");
    makeOnSwitchLive();
}

std::unique_ptr<SynthUnitBase> DataModelRingModDevice::createSynthUnit()
{
    return std::make_unique<SynthRingModDevice> (*this);
}
} // namespace tarvex
