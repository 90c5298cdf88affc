/*
 * Builds the tap index shared by Tap Send and Tap Receive and turns its live value into a mix-bus
 * connection code.
 */
#include "TapBusIndex.h"

#include "datamodel/PortConnection.h"

namespace tarvex::TapBusIndex
{
std::unique_ptr<DataModelInt> create()
{
    // Range 0..3, shown one-based: a value of 2 reads "Tap 3".
    auto index = std::make_unique<DataModelInt> ("tapidx", 0, 0, 3, 1, [] (int value) { return "Tap " + juce::String (value + 1); });
    index->addInvalidationChannel (InvalidationChannel::graph);
    return index;
}

int connection (const DataModelInt& tapIndex)
{
    // getLiveValue, not the committed value.
    return PortConnection::mixBus (tapIndex.getLiveValue());
}
} // namespace tarvex::TapBusIndex
