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
// hide tags from the depth count), and elements nested no deeper than maxDepth.
bool isParsableXmlText (std::string_view text, int maxDepth);

// Valid UTF-8 without zero bytes: after a stray lead byte the framework's text readers step past
// the end of their text.
bool isValidUtf8WithoutZeros (std::string_view text);
} // namespace tarvex
