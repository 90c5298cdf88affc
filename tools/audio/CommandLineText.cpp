/*
 * Converts between argument bytes and text without losing a byte, and shows text safely in
 * messages. argumentText keeps each valid UTF-8 sequence as its character and each other byte as a
 * code point in U+DC80..U+DCFF. argumentBytes undoes this, while shownArgument and
 * holdsBytesThatAreNotText look for those held code points.
 */
#include "CommandLineText.h"

#include <cstring>

namespace quorvane::tools
{
namespace
{
    constexpr juce::juce_wchar firstHeldByte = 0xdc80, lastHeldByte = 0xdcff; // U+DC00 plus 0x80 .. 0xff

    bool isHeldByte (juce::juce_wchar c) { return c >= firstHeldByte && c <= lastHeldByte; }

    // What a terminal takes as a command rather than as text: the C0 controls, DEL and the C1 controls.
    bool isControl (juce::juce_wchar c) { return c < 0x20 || (c >= 0x7f && c <= 0x9f); }

    juce::String byteText (int byte) { return "\\x" + juce::String::toHexString (byte).paddedLeft ('0', 2); }

    // The length of the UTF-8 sequence at text (1 to 4 bytes, within length), or 0 where it is none:
    // overlong forms, UTF-16 surrogates and code points above U+10FFFF are none.
    size_t sequenceLength (const unsigned char* text, size_t length)
    {
        const auto lead = text[0];
        if (lead < 0x80)
            return 1;
        size_t count = 0;
        // The limits on the second byte rule out the forms UTF-8 forbids. After 0xe0 it must be at
        // least 0xa0, ruling out an overlong three-byte form. After 0xed it must be at most 0x9f,
        // ruling out a surrogate. After 0xf0 it must be at least 0x90, ruling out an overlong
        // four-byte form. After 0xf4 it must be at most 0x8f, keeping below U+10FFFF. Leads
        // 0x80..0xc1 and 0xf5 and up get no count.
        unsigned char lowest = 0x80, highest = 0xbf; // of the byte after the lead
        if (lead >= 0xc2 && lead <= 0xdf) count = 2;
        else if (lead == 0xe0) { count = 3; lowest = 0xa0; }
        else if (lead >= 0xe1 && lead <= 0xef) { count = 3; highest = lead == 0xed ? 0x9f : 0xbf; }
        else if (lead == 0xf0) { count = 4; lowest = 0x90; }
        else if (lead >= 0xf1 && lead <= 0xf3) count = 4;
        else if (lead == 0xf4) { count = 4; highest = 0x8f; }
        if (count == 0 || count > length || text[1] < lowest || text[1] > highest)
            return 0;
        for (size_t i = 2; i < count; ++i)
            if ((text[i] & 0xc0) != 0x80)
                return 0;
        return count;
    }
} // namespace

juce::String argumentText (const char* bytes)
{
    const auto* text = reinterpret_cast<const unsigned char*> (bytes);
    const auto length = std::strlen (bytes);
    juce::String result;
    result.preallocateBytes (length * 3);
    for (size_t at = 0; at < length;)
    {
        if (const auto count = sequenceLength (text + at, length - at); count > 0)
        {
            result += juce::String::fromUTF8 (bytes + at, (int) count);
            at += count;
        }
        else
        {
            // Only a byte of 0x80 or above gets here, since lower bytes are a sequence of one, so
            // it maps into U+DC80..U+DCFF. For example, a lone 0xe9 becomes U+DCE9.
            result += juce::String::charToString (firstHeldByte - 0x80 + text[at++]);
        }
    }
    return result;
}

std::string argumentBytes (const juce::String& text)
{
    std::string bytes;
    for (auto c = text.getCharPointer(); ! c.isEmpty();)
    {
        const auto character = c.getAndAdvance();
        if (isHeldByte (character))
        {
            // A held code point gives back its byte, so U+DCE9 gives 0xe9. Every other character
            // is written as its UTF-8.
            bytes += (char) (character - firstHeldByte + 0x80);
            continue;
        }
        char encoded[8] {};
        juce::CharPointer_UTF8 end (encoded);
        end.write (character);
        bytes.append (encoded, (size_t) (end.getAddress() - encoded));
    }
    return bytes;
}

juce::String shownArgument (const juce::String& text)
{
    const auto needsShowing = [] (juce::juce_wchar c) { return isHeldByte (c) || isControl (c) || c == '\\'; };
    auto c = text.getCharPointer();
    while (! c.isEmpty() && ! needsShowing (*c))
        ++c;
    // With nothing to show, the text itself comes back unchanged.
    if (c.isEmpty())
        return text;

    // The part before the first character to show is copied as it is.
    juce::String shown (text.getCharPointer(), c);
    while (! c.isEmpty())
    {
        const auto character = c.getAndAdvance();
        if (character == '\\')
            shown += "\\\\";
        else if (isHeldByte (character))
            shown += byteText ((int) (character - firstHeldByte + 0x80));
        else if (isControl (character)) // a C1 control's UTF-8 is 0xc2, then its code
            shown += (character >= 0x80 ? byteText (0xc2) : juce::String()) + byteText ((int) character);
        else
            shown += juce::String::charToString (character);
    }
    return shown;
}

bool holdsBytesThatAreNotText (const juce::String& text)
{
    for (auto c = text.getCharPointer(); ! c.isEmpty();)
        if (isHeldByte (c.getAndAdvance()))
            return true;
    return false;
}
} // namespace quorvane::tools
