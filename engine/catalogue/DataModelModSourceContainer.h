#pragma once

#include "DataModelModSourceBase.h"
#include "datamodel/DataModelContainer.h"

namespace tarvex
{
// A document's modulation-source list ("macromodsources", "midimodsources", "armodsources",
// "modsources"): each element becomes the source of the type id in its "value".
class DataModelModSourceContainer : public DataModelContainer<DataModelModSourceBase>
{
public:
    explicit DataModelModSourceContainer (const juce::Identifier& tag);

    // Null for a type id no source class answers to: the element stays without a node.
    DataModelContainableBase::Ptr createElement (const juce::ValueTree& source) override;
};
} // namespace tarvex
