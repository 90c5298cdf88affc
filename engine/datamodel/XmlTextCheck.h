#pragma once

#include <string_view>

namespace tarvex
{
// Far deeper than any stored document or state nests its elements, far shallower than what would
// exhaust the XML parser's recursion on a small stack.
inline constexpr int maximumXmlNestingDepth = 64;

// Whether a stored XML text may be handed to the framework's XML parser, which reads past the end
// of its text after a stray UTF-8 lead byte and recurses once per nesting level: valid UTF-8
// without zero bytes, no DTD, comment or CDATA section (nothing we write has them, and they could
// hide tags from the depth count), no processing instruction inside an element, and elements
// nested no deeper than maxDepth.
bool isParsableXmlText (std::string_view text, int maxDepth);

// No processing instruction ("<?...?>") after the first element has begun (the XML declaration
// before it is fine): the framework's parser skips one between child elements and, when text
// follows it, steps back before it and stops there again, for ever. Conservative: one inside an
// attribute value or a comment counts too.
bool hasNoProcessingInstructionInElements (std::string_view text);

// Valid UTF-8 without zero bytes: after a stray lead byte the framework's text readers step past
// the end of their text.
bool isValidUtf8WithoutZeros (std::string_view text);
} // namespace tarvex
