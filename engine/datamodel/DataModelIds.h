#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace tarvex
{
// Attribute names shared by every document node, pooled once for the module.
namespace DataModelIds
{
    extern const juce::Identifier value;
    extern const juce::Identifier type;
    extern const juce::Identifier containedtype;
    extern const juce::Identifier version;
    extern const juce::Identifier curvedata;
    extern const juce::Identifier gridresx;
    extern const juce::Identifier gridresy;
}

// An invalid tree, passed where a container element or a unit is made from scratch rather than
// restored from a source element.
const juce::ValueTree& emptyTree();
} // namespace tarvex
