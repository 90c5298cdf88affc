/*
 * Implements the assignment list's factory for child elements.
 */
#include "DataModelModAssignmentContainer.h"

#include "DataModelIds.h"

namespace tarvex
{
DataModelModAssignmentContainer::DataModelModAssignmentContainer (const juce::Identifier& tag)
    : DataModelContainer (tag, DataModelModAssignment::typeName)
{
}

DataModelContainableBase::Ptr DataModelModAssignmentContainer::createElement (const juce::ValueTree& source)
{
    // A child whose type attribute is missing or names another kind gives null, so no node is made
    // for it.
    if (source[DataModelIds::type].toString() != DataModelModAssignment::typeName)
        return nullptr;

    return new DataModelModAssignment (source);
}
} // namespace tarvex
