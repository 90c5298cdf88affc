/*
 * Registers the gate's parameters, shared with Gate SC through inheritance: attack, release, hold
 * and ratio as plain parameters, threshold and dry/wet as mod targets, then the live on switch.
 */
#include "DataModelGateDevice.h"

#include "units/dynamics/SynthGateDevice.h"

namespace tarvex
{
DataModelGateDevice::DataModelGateDevice (int typeId, const juce::ValueTree& source)
    : DataModelDeviceBase (typeId, source)
{
}

void DataModelGateDevice::createParameters()
{
    attack = addParameter (std::make_unique<DataModelFloat> ("atktime", 0.001f, 0.0f, 1.0f, 0.00001f));
    // Release has a 5 ms floor and 10 ms default; hold may be 0.
    release = addParameter (std::make_unique<DataModelFloat> ("reltime", 0.01f, 0.005f, 1.0f, 0.00001f));
    hold = addParameter (std::make_unique<DataModelFloat> ("holdtime", 0.001f, 0.0f, 1.0f, 0.00001f));
    threshold = addModTarget (std::make_unique<DataModelGenericModTarget> ("thresh", -18.0f, -60.0f, 0.0f, 0.00001f), "Threshold");
    // Default ratio 20 against the -18 dB threshold expands steeply.
    ratio = addParameter (std::make_unique<DataModelFloat> ("ratio", 20.0f, 1.0f, 100.0f, 0.01f));
    dryWet = addModTarget (std::make_unique<DataModelGenericModTarget> ("drywet", 1.0f, 0.0f, 1.0f, 0.001f), "Dry/Wet");

    makeOnSwitchLive();
}

std::unique_ptr<SynthUnitBase> DataModelGateDevice::createSynthUnit()
{
    return std::make_unique<SynthGateDevice> (*this);
}
} // namespace tarvex
