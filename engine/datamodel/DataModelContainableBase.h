#pragma once

#include "DataModelBase.h"

namespace tarvex
{
// An element of a container: a reference-counted document node. Made from a document element it
// takes that element's name as its tag and its "type"; made in memory it is tagged "c" followed by
// a new dashed UUID, unrelated to any "uuid" value it holds.
class DataModelContainableBase : public DataModelBase,
                                 public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<DataModelContainableBase>;

    DataModelContainableBase (const juce::String& type, int value, const juce::ValueTree& source);

    // The element's position in its container's live list, -1 outside a container. Callers index
    // the live list with it, which leaves out document elements that have no node.
    int getIndexInContainer() const;

    static juce::Identifier makeFreshTag();
};
} // namespace tarvex
