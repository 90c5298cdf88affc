#pragma once

#include "DataModelDeviceBase.h"
#include "datamodel/DataModelContainer.h"

namespace tarvex
{
// A document's "devices": each element becomes the device of the type id in its "value".
class DataModelDeviceContainer : public DataModelContainer<DataModelDeviceBase>
{
public:
    explicit DataModelDeviceContainer (const juce::Identifier& tag);

    // Null for a type id no device class answers to: the element stays without a node.
    DataModelContainableBase::Ptr createElement (const juce::ValueTree& source) override;
};
} // namespace tarvex
