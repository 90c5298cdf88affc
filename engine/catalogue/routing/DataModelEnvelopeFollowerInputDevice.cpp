/*
 * Builds Tap Send. Its tap index comes from TapBusIndex, so it shares key, range and graph rebuild
 * with Tap Receive; output port 0 continues along the grid and port 1 goes to that tap's mix bus.
 */
#include "DataModelEnvelopeFollowerInputDevice.h"

#include "TapBusIndex.h"
#include "units/routing/SynthEnvelopeFollowerInputDevice.h"

namespace tarvex
{
DataModelEnvelopeFollowerInputDevice::DataModelEnvelopeFollowerInputDevice (int typeId, const juce::ValueTree& source)
    : DataModelStatelessDevice (typeId, source, true)
{
}

void DataModelEnvelopeFollowerInputDevice::createParameters()
{
    tapIndex = addParameter (TapBusIndex::create());

    muteOutput = addParameter (std::make_unique<DataModelBool> ("muteout", false));
    // The mute waits for the silenced commit gate instead of taking effect at once.
    muteOutput->addCommitGate (CommitGate::silenced);
}

int DataModelEnvelopeFollowerInputDevice::getOutputConnection (int port) const
{
    switch (port)
    {
        case 0: return PortConnection::gridPort (0);
        case 1: return TapBusIndex::connection (*tapIndex);
        // Ports past 1 are none, whatever the record lists.
        default: return PortConnection::none;
    }
}

std::unique_ptr<SynthUnitBase> DataModelEnvelopeFollowerInputDevice::createSynthUnit()
{
    return std::make_unique<SynthEnvelopeFollowerInputDevice> (*this);
}
} // namespace tarvex
