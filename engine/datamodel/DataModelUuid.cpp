/*
 * Keeps a UUID as hexadecimal text in the element's value, refreshes committedValue from that text
 * on each update, and converts between text and juce::Uuid.
 */
#include "DataModelUuid.h"

#include <array>

namespace tarvex
{
DataModelUuid::DataModelUuid (const juce::Identifier& tag, const juce::Uuid& uuid)
    : DataModelValueBase (tag, "uuid", toText (uuid)), committedValue (uuid)
{
    initialiseElement();
}

void DataModelUuid::setValue (const juce::Uuid& newValue)
{
    setValueVar (toText (newValue));
}

void DataModelUuid::update()
{
    committedValue = getUuid();
}

juce::Uuid DataModelUuid::getUuid() const
{
    return parse (getValueVar().toString());
}

juce::Uuid DataModelUuid::parse (const juce::String& text)
{
    std::array<juce::uint8, 16> bytes {};
    size_t nibble = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty() && nibble < bytes.size() * 2; ++p)
    {
        const int digit = juce::CharacterFunctions::getHexDigitValue (*p);
        if (digit < 0)
            continue;

        // Even digit counts fill a byte's high half, so "a1" gives 0xa1; the zeroed bytes let the
        // OR build each byte, and digits after the 32nd are ignored.
        bytes[nibble / 2] = static_cast<juce::uint8> (bytes[nibble / 2] | (nibble % 2 == 0 ? digit << 4 : digit));
        ++nibble;
    }

    return juce::Uuid (bytes.data());
}

juce::String DataModelUuid::toText (const juce::Uuid& uuid)
{
    return uuid.toString(); // 32 lower-case digits, bytes in order, no dashes
}
} // namespace tarvex
