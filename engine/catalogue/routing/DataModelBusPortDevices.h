#pragma once

#include "catalogue/DataModelStatelessDevice.h"

namespace tarvex
{
// A device that joins the grid to one of the runtime's buses: its input port 0 or its output port 0
// is wired to the bus instead of the grid, even where its record has no such port. Its runtime unit
// copies input port 0 to output port 0 while "on"; the wiring does the rest.
class DataModelBusPortDevice : public DataModelStatelessDevice
{
public:
    int getInputConnection (int port) const override;
    int getOutputConnection (int port) const override;

    std::unique_ptr<SynthUnitBase> createSynthUnit() override;

protected:
    // inputBus, outputBus: the PortConnection code of port 0 on each side, or none for the grid
    // default.
    DataModelBusPortDevice (int typeId, const juce::ValueTree& source, int inputBus, int outputBus);

private:
    const int inputBus, outputBus;
};

// "Stereo In": the plug-in's main input onto the grid.
class DataModelStereoInDevice final : public DataModelBusPortDevice
{
public:
    DataModelStereoInDevice (int typeId, const juce::ValueTree& source)
        : DataModelBusPortDevice (typeId, source, PortConnection::main, PortConnection::none) {}
};

// "Sidechain In": the side-chain input onto the grid.
class DataModelSidechainInDevice final : public DataModelBusPortDevice
{
public:
    DataModelSidechainInDevice (int typeId, const juce::ValueTree& source)
        : DataModelBusPortDevice (typeId, source, PortConnection::sideChainInput, PortConnection::none) {}
};

// "Stereo Out": the grid to the plug-in's main output (the voice bus when polyphonic).
class DataModelStereoOutDevice final : public DataModelBusPortDevice
{
public:
    DataModelStereoOutDevice (int typeId, const juce::ValueTree& source)
        : DataModelBusPortDevice (typeId, source, PortConnection::none, PortConnection::main) {}
};
} // namespace tarvex
