#include "XmlElementNamePool.h"

#include <algorithm>

namespace tarvex
{
namespace
{
// The characters of a name as the framework's XML parser reads them, and any byte of a multi-byte
// UTF-8 character.
bool isNameByte (char c) noexcept
{
    const auto byte = (unsigned char) c;
    return byte >= 0x80 || juce::CharacterFunctions::isLetterOrDigit ((char) byte) || c == '_' || c == '-' || c == ':' || c == '.';
}
} // namespace

XmlElementNamePool::XmlElementNamePool (std::string_view text)
{
    std::vector<std::string_view> found;

    for (size_t i = text.find ('<'); i != std::string_view::npos; i = text.find ('<', i + 1))
    {
        size_t end = i + 1;

        while (end < text.size() && isNameByte (text[end]))
            ++end;

        if (end > i + 1)
            found.push_back (text.substr (i + 1, end - i - 1));
    }

    // Byte order of UTF-8 is the order of code points, which the pool sorts by.
    std::sort (found.begin(), found.end());
    found.erase (std::unique (found.begin(), found.end()), found.end());
    names.reserve (found.size());

    for (const auto name : found)
        names.emplace_back (juce::String::fromUTF8 (name.data(), (int) name.size()));
}
} // namespace tarvex
