/*
 * Creates modulation-source list elements from their type id through createModSource.
 */
#include "DataModelModSourceContainer.h"

#include "ModSourceFactory.h"
#include "datamodel/DataModelIds.h"

namespace tarvex
{
DataModelModSourceContainer::DataModelModSourceContainer (const juce::Identifier& tag)
    : DataModelContainer<DataModelModSourceBase> (tag, "modsource")
{
}

DataModelContainableBase::Ptr DataModelModSourceContainer::createElement (const juce::ValueTree& source)
{
    // Reads the type id from the element's "value" property, and the factory decides which class
    // answers to it, if any.
    return createModSource (static_cast<int> (source[DataModelIds::value]), source);
}
} // namespace tarvex
