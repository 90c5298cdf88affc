#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <unordered_map>
#include <unordered_set>

namespace tarvex
{
// An identifier is a pooled string: its text's address stands for it.
struct IdentifierHash
{
    size_t operator() (const juce::Identifier& id) const noexcept
    {
        return std::hash<const void*>() (id.getCharPointer().getAddress());
    }
};

template <typename Value>
using IdentifierMap = std::unordered_map<juce::Identifier, Value, IdentifierHash>;
using IdentifierSet = std::unordered_set<juce::Identifier, IdentifierHash>;

// The first child of an element for each name, as juce::ValueTree::getChildWithName finds it, from
// one walk over the children: a container looks up each of its many elements by name, and a walk
// per look-up made loading a document quadratic in its size.
//
// A snapshot: it does not follow later edits of the element. Callers look each name up at most
// once after an edit that concerns that name.
class ElementsByName
{
public:
    explicit ElementsByName (const juce::ValueTree& parent)
    {
        first.reserve ((size_t) parent.getNumChildren());

        for (const auto& child : parent)
            first.emplace (child.getType(), child); // keeps the first of a name
    }

    juce::ValueTree operator[] (const juce::Identifier& name) const
    {
        const auto found = first.find (name);
        return found != first.end() ? found->second : juce::ValueTree();
    }

private:
    IdentifierMap<juce::ValueTree> first;
};
} // namespace tarvex
