#pragma once

#include "DataModelContainer.h"
#include "DataModelModAssignment.h"

namespace tarvex
{
// The document's list of modulation assignments.
class DataModelModAssignmentContainer : public DataModelContainer<DataModelModAssignment>
{
public:
    explicit DataModelModAssignmentContainer (const juce::Identifier& tag);

    // An assignment for every child element of kind "modassignment"; nothing for other kinds.
    DataModelContainableBase::Ptr createElement (const juce::ValueTree& source) override;
};
} // namespace tarvex
