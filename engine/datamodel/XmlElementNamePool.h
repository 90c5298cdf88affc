#pragma once

#include <juce_core/juce_core.h>

#include <string_view>
#include <vector>

namespace tarvex
{
// Puts the element names of an XML text into the framework's string pool in sorted order, and
// holds them there, before the text is parsed. The parser pools each element name as it meets it,
// in one sorted list where a new name moves every name after it: a long document, whose many
// elements each have a name of their own, took time quadratic in its length. Added in sorted order,
// each new name lands after the ones added before it, and the parser then finds them all.
//
// A name is read after each "<" as the parser reads one; text that only looks like a tag pools a
// name that nothing uses, which costs nothing but the entry.
class XmlElementNamePool
{
public:
    explicit XmlElementNamePool (std::string_view xmlText);

private:
    std::vector<juce::Identifier> names;
};
} // namespace tarvex
