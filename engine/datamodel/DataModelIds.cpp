/*
 * Defines each shared attribute identifier once, and the one shared invalid tree.
 */
#include "DataModelIds.h"

namespace tarvex
{
namespace DataModelIds
{
    const juce::Identifier value { "value" };
    const juce::Identifier type { "type" };
    const juce::Identifier containedtype { "containedtype" };
    const juce::Identifier version { "version" };
    const juce::Identifier curvedata { "curvedata" };
    const juce::Identifier gridresx { "gridresx" };
    const juce::Identifier gridresy { "gridresy" };
}

const juce::ValueTree& emptyTree()
{
    // A default-constructed tree is invalid; the function-local static is built on first call and
    // returned by reference, so every caller gets the same object.
    static const juce::ValueTree tree;
    return tree;
}
} // namespace tarvex
