/*
 * Declares the "Sub Octaver" device's three linear gains (dry, one octave down and two octaves
 * down) and builds its runtime unit.
 */
#include "DataModelOctaverDevice.h"

#include "units/pitch/SynthOctaverDevice.h"

namespace tarvex
{
DataModelOctaverDevice::DataModelOctaverDevice (int typeId, const juce::ValueTree& source)
    : DataModelDeviceBase (typeId, source)
{
}

void DataModelOctaverDevice::createParameters()
{
    // Dry starts at unity, 1.0.
    dryGain = addModTarget (std::make_unique<DataModelLinearGainModTarget> ("drygain", 1.0f), "Dry Gain");
    firstOctaveGain = addModTarget (std::make_unique<DataModelLinearGainModTarget> ("oc1gain", 0.5011872f), "Oct1 Gain");
    // Starts at 0, so by default only the dry and first-octave gains are non-zero.
    secondOctaveGain = addModTarget (std::make_unique<DataModelLinearGainModTarget> ("oc2gain", 0.0f), "Oct2 Gain");

    makeOnSwitchLive();
}

std::unique_ptr<SynthUnitBase> DataModelOctaverDevice::createSynthUnit()
{
    return std::make_unique<SynthOctaverDevice> (*this);
}
} // namespace tarvex
