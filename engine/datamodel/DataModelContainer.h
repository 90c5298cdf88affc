#pragma once

#include "DataModelContainerBase.h"

namespace tarvex
{
// A container whose committed list is also kept as T pointers, for readers that want the concrete
// element class (null where an element is not a T).
template <typename T>
class DataModelContainer : public DataModelContainerBase
{
public:
    DataModelContainer (const juce::Identifier& tag, const juce::String& containedType)
        : DataModelContainerBase (tag, containedType)
    {
        committedTyped.reserve (reservedElements);
    }

    const std::vector<T*>& getCommittedTyped() const noexcept { return committedTyped; }

protected:
    void committedElementsChanged() override
    {
        committedTyped.clear();

        for (auto* element : getCommittedElements())
            committedTyped.push_back (dynamic_cast<T*> (element));
    }

private:
    std::vector<T*> committedTyped;
};
} // namespace tarvex
