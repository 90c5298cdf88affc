/*
 * Wires port 0 on one side of a device to a runtime bus and leaves the other side to the record;
 * the three port devices differ only in the bus codes they pass.
 */
#include "DataModelBusPortDevices.h"

#include "units/routing/SynthStereoInDevice.h"

namespace tarvex
{
DataModelBusPortDevice::DataModelBusPortDevice (int typeId, const juce::ValueTree& source, int inputBusCode, int outputBusCode)
    : DataModelStatelessDevice (typeId, source, false),
      inputBus (inputBusCode),
      outputBus (outputBusCode)
{
}

int DataModelBusPortDevice::getInputConnection (int port) const
{
    // With a bus set, port 0 maps to the bus and every other port to none. For Stereo In, input 0
    // gives main and input 1 gives none.
    if (inputBus != PortConnection::none)
        return port == 0 ? inputBus : PortConnection::none;

    return DataModelDeviceBase::getInputConnection (port);
}

int DataModelBusPortDevice::getOutputConnection (int port) const
{
    if (outputBus != PortConnection::none)
        return port == 0 ? outputBus : PortConnection::none;

    return DataModelDeviceBase::getOutputConnection (port);
}

std::unique_ptr<SynthUnitBase> DataModelBusPortDevice::createSynthUnit()
{
    // Stereo In, Sidechain In and Stereo Out all make this same unit.
    return std::make_unique<SynthStereoInDevice> (*this);
}
} // namespace tarvex
