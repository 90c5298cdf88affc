#pragma once

#include "DeviceFactory.h"
#include "ModSourceFactory.h"
#include "datamodel/DataModelContainer.h"
#include "datamodel/DataModelIds.h"

namespace tarvex
{
// A document list of units: each element becomes the unit of the type id in its "value" (0 when it
// has none). An id no class answers to, or an element not of the contained kind ("type"), leaves
// the element without a node.
template <typename Unit, typename Unit::Ptr (*createUnit) (int, const juce::ValueTree&)>
class DataModelUnitContainer : public DataModelContainer<Unit>
{
public:
    explicit DataModelUnitContainer (const juce::Identifier& tag)
        : DataModelContainer<Unit> (tag, Unit::nodeType)
    {
    }

    DataModelContainableBase::Ptr createElement (const juce::ValueTree& source) override
    {
        if (source[DataModelIds::type].toString() != Unit::nodeType)
            return nullptr;

        return createUnit (DataModelBase::typeIdOf (source[DataModelIds::value]), source);
    }
};

// "devices".
using DataModelDeviceContainer = DataModelUnitContainer<DataModelDeviceBase, createDevice>;

// "macromodsources", "midimodsources", "armodsources" and "modsources".
using DataModelModSourceContainer = DataModelUnitContainer<DataModelModSourceBase, createModSource>;
} // namespace tarvex
