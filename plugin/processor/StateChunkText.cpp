#include "StateChunkText.h"

#include "datamodel/XmlTextCheck.h"

#include <charconv>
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
    if (length == 0 || length > maximumTextBytes || length >= size - headerBytes || bytes[headerBytes + length] != 0)
        return std::nullopt;

    const std::string_view text (reinterpret_cast<const char*> (bytes + headerBytes), length);
    if (! tarvex::isParsableXmlText (text, maximumNestingDepth))
        return std::nullopt;
    return text;
}

std::optional<double> parseNumber (std::string_view text)
{
    const auto isSpace = [] (char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (! text.empty() && isSpace (text.front()))
        text.remove_prefix (1);
    while (! text.empty() && isSpace (text.back()))
        text.remove_suffix (1);
    if (! text.empty() && text.front() == '+')
        text.remove_prefix (1);
    if (text.empty() || text.front() == '+')
        return std::nullopt;

    double value = 0.0;
    const auto [end, error] = std::from_chars (text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}
} // namespace quorvane::StateChunk
