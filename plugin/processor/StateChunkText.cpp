#include "StateChunkText.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>

namespace quorvane::StateChunk
{
namespace
{
    bool isValidUtf8WithoutZeros (std::string_view text)
    {
        const auto* bytes = reinterpret_cast<const std::uint8_t*> (text.data());
        const auto size = text.size();
        for (std::size_t i = 0; i < size;)
        {
            const auto lead = bytes[i];
            if (lead == 0)
                return false;

            std::size_t continuations = 0;
            if (lead < 0x80)
                continuations = 0;
            else if ((lead & 0xe0) == 0xc0 && lead >= 0xc2)
                continuations = 1;
            else if ((lead & 0xf0) == 0xe0)
                continuations = 2;
            else if ((lead & 0xf8) == 0xf0 && lead <= 0xf4)
                continuations = 3;
            else
                return false;

            if (continuations >= size - i)
                return false;
            for (std::size_t k = 1; k <= continuations; ++k)
                if ((bytes[i + k] & 0xc0) != 0x80)
                    return false;
            i += continuations + 1;
        }
        return true;
    }

    // An upper bound of the element nesting: quoted attribute values are skipped, and every
    // construct that could hide a closing tag from this count (comments, CDATA, DTDs) is refused.
    bool nestsNoDeeperThan (std::string_view text, int limit)
    {
        int depth = 0;
        bool inTag = false;
        bool inClosingTag = false;
        char quote = 0;
        for (std::size_t i = 0; i < text.size(); ++i)
        {
            const auto c = text[i];
            const auto next = i + 1 < text.size() ? text[i + 1] : '\0';
            if (quote != 0)
            {
                if (c == quote)
                    quote = 0;
                continue;
            }
            if (inTag)
            {
                if (c == '"' || c == '\'')
                    quote = c;
                else if (c == '/' && next == '>' && ! inClosingTag)
                    depth = std::max (0, depth - 1);
                else if (c == '>')
                    inTag = false;
                continue;
            }
            if (c != '<')
                continue;
            if (next == '!')
                return false;
            if (next == '?')
            {
                const auto end = text.find ("?>", i + 2);
                if (end == std::string_view::npos)
                    return false;
                i = end + 1;
                continue;
            }
            inTag = true;
            inClosingTag = next == '/';
            if (inClosingTag)
            {
                depth = std::max (0, depth - 1);
                ++i;
            }
            else if (++depth > limit)
            {
                return false;
            }
        }
        return true;
    }
} // namespace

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
    if (! isValidUtf8WithoutZeros (text) || ! nestsNoDeeperThan (text, maximumNestingDepth))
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
