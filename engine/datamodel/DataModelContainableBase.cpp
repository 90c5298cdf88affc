/*
 * Builds container elements whose tag and type come from the source element when it is valid.
 * Otherwise the tag is a fresh "c"-prefixed UUID and the type is the given one. An element's
 * position is found by a linear search of its parent's children.
 */
#include "DataModelContainableBase.h"

#include "DataModelIds.h"

#include <algorithm>

namespace tarvex
{
namespace
{
juce::Identifier tagFor (const juce::ValueTree& source)
{
    return source.isValid() ? source.getType() : DataModelContainableBase::makeFreshTag();
}

juce::String typeFor (const juce::ValueTree& source, const juce::String& givenType)
{
    return source.isValid() ? source[DataModelIds::type].toString() : givenType;
}
} // namespace

DataModelContainableBase::DataModelContainableBase (const juce::String& type, int value, const juce::ValueTree& source)
    : DataModelBase (tagFor (source), typeFor (source, type), value)
{
}

int DataModelContainableBase::getIndexInContainer() const
{
    if (const auto* container = getParent())
    {
        const auto& elements = container->getChildren();
        const auto found = std::find (elements.begin(), elements.end(), this);

        if (found != elements.end())
            return (int) std::distance (elements.begin(), found);
    }

    // This is also reached when the parent's list no longer holds this node.
    return -1;
}

juce::Identifier DataModelContainableBase::makeFreshTag()
{
    return juce::Identifier ("c" + juce::Uuid().toDashedString());
}
} // namespace tarvex
