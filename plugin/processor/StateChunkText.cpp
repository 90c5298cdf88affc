/*
 * Checks the chunk's magic, its 32-bit little-endian length and the zero terminator, then the XML
 * text itself, before anything is parsed.
 */
#include "StateChunkText.h"

#include "datamodel/XmlTextCheck.h"

#include <cstring>

namespace quorvane::StateChunk
{
std::optional<std::string_view> checkedText (const void* data, int sizeInBytes)
{
    constexpr std::size_t headerBytes = 8;
    if (data == nullptr || sizeInBytes <= (int) headerBytes)
        return std::nullopt;

    const auto* bytes = static_cast<const unsigned char*> (data);
    const auto size = static_cast<std::size_t> (sizeInBytes);
    if (std::memcmp (bytes, "VC2!", 4) != 0)
        return std::nullopt;

    const std::size_t length = std::size_t (bytes[4]) | (std::size_t (bytes[5]) << 8)
                               | (std::size_t (bytes[6]) << 16) | (std::size_t (bytes[7]) << 24);
    // Example: a length of 16 needs at least 25 bytes, with byte 24 zero. The size is over 8 here,
    // so the subtraction cannot wrap.
    if (length == 0 || length > maximumTextBytes || length >= size - headerBytes || bytes[headerBytes + length] != 0)
        return std::nullopt;

    const std::string_view text (reinterpret_cast<const char*> (bytes + headerBytes), length);
    if (! tarvex::isParsableXmlText (text, maximumNestingDepth))
        return std::nullopt;
    return text;
}

} // namespace quorvane::StateChunk
