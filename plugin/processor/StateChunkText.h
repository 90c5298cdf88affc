#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace quorvane::StateChunk
{
// Far deeper than anything we write (three levels), far shallower than what would exhaust the
// framework's recursive XML parser on a small stack.
inline constexpr int maximumNestingDepth = 64;
inline constexpr std::size_t maximumTextBytes = 1 << 20;

// The XML text of a chunk in the binary form, when its header, length, terminator and text are
// sound enough to hand to the XML parser: the length lies within the data and is followed by the
// zero byte, the text is valid UTF-8 without zero bytes, holds no DTD, comment or CDATA section
// (we write none), and nests elements no deeper than maximumNestingDepth.
std::optional<std::string_view> checkedText (const void* data, int sizeInBytes);
} // namespace quorvane::StateChunk
