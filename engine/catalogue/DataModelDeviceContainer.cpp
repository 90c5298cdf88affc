/*
 * Creates device list elements from their type id through createDevice.
 */
#include "DataModelDeviceContainer.h"

#include "DeviceFactory.h"
#include "datamodel/DataModelIds.h"

namespace tarvex
{
DataModelDeviceContainer::DataModelDeviceContainer (const juce::Identifier& tag)
    : DataModelContainer<DataModelDeviceBase> (tag, "device")
{
}

DataModelContainableBase::Ptr DataModelDeviceContainer::createElement (const juce::ValueTree& source)
{
    // The element's "value" property is cast to an int type id before the factory looks it up.
    return createDevice (static_cast<int> (source[DataModelIds::value]), source);
}
} // namespace tarvex
