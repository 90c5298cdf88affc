/*
 * Checks whether a stored XML text may reach the framework's parser, each check one forward pass
 * over the bytes with no allocation. isParsableXmlText runs the checks in a fixed order and stops
 * at the first that fails: UTF-8 first, then the processing-instruction scan, then the nesting
 * count. The later two scans therefore only see text without zero bytes that passed the UTF-8
 * check.
 */
#include "XmlTextCheck.h"

#include <algorithm>
#include <cstdint>

namespace tarvex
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
        // The lead byte fixes how many continuation bytes follow. 0xc0 and 0xc1 are refused as
        // two-byte leads, and any lead from 0xf5 up is refused. Continuation bytes are checked
        // only for their 10xxxxxx pattern.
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

        // This is written as a subtraction so that nothing can overflow. With size 5 and a
        // three-byte lead at i = 3, size - i is 2, and 2 continuations >= 2, so the cut-off
        // character is refused.
        if (continuations >= size - i)
            return false;
        for (std::size_t k = 1; k <= continuations; ++k)
            if ((bytes[i + k] & 0xc0) != 0x80)
                return false;
        i += continuations + 1;
    }
    return true;
}

namespace
{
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
            // Inside a tag, only quotes, "/>" and ">" matter. A "/>" ends an opening tag that was
            // already counted on its "<", so it takes that level back.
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
                // Depth never drops below 0, so surplus closing tags cannot make room for deeper
                // nesting later.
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

bool hasNoProcessingInstructionInElements (std::string_view text)
{
    // Only a "<" that opens neither "<?" nor "<!" sets inElement. So an XML declaration before the
    // root passes, and any "<?" after that fails.
    bool inElement = false;
    for (std::size_t i = 0; i + 1 < text.size(); ++i)
    {
        if (text[i] != '<')
            continue;

        const auto next = text[i + 1];
        if (next == '?' && inElement)
            return false;
        if (next != '?' && next != '!')
            inElement = true;
    }
    return true;
}

bool isParsableXmlText (std::string_view text, int maxDepth)
{
    return isValidUtf8WithoutZeros (text) && hasNoProcessingInstructionInElements (text) && nestsNoDeeperThan (text, maxDepth);
}
} // namespace tarvex
