#include "NumberText.h"

#include <charconv>
#include <cstdint>

namespace tarvex
{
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

namespace
{
    // The text with the digits of its number's exponent cut to a few: the framework's reader adds
    // exponent digits up in an int. Any exponent of five digits is already beyond double's range,
    // so the number reads the same (infinity or zero) with its exponent capped at 99999.
    juce::String withBoundedExponent (const juce::String& text)
    {
        constexpr int maximumExponentDigits = 5;
        auto p = text.getCharPointer().findEndOfWhitespace();

        if (*p == '-' || *p == '+')
            ++p;

        while (p.isDigit() || *p == '.')
            ++p;

        if (*p != 'e' && *p != 'E')
            return text;

        ++p;

        if (*p == '-' || *p == '+')
            ++p;

        while (*p == '0')
            ++p;

        const auto digitsStart = p;
        int digits = 0;

        while (p.isDigit())
        {
            ++p;
            ++digits;
        }

        if (digits <= maximumExponentDigits)
            return text;

        return juce::String (text.getCharPointer(), digitsStart) + juce::String::repeatedString ("9", maximumExponentDigits)
             + juce::String (p);
    }
} // namespace

double readNumber (const juce::String& text)
{
    return withBoundedExponent (text).getDoubleValue();
}

// The leading integer as the framework reads it (digits wrap modulo 2^32), negated without
// overflowing.
int readInteger (const juce::String& text)
{
    auto p = text.getCharPointer().findEndOfWhitespace();
    const bool negative = *p == '-';

    if (negative)
        ++p;

    std::uint32_t magnitude = 0;

    for (auto c = *p; c >= '0' && c <= '9'; c = *++p)
        magnitude = magnitude * 10u + static_cast<std::uint32_t> (c - '0');

    return static_cast<int> (negative ? 0u - magnitude : magnitude);
}

double numberOf (const juce::var& value)
{
    return value.isString() ? readNumber (value.toString()) : static_cast<double> (value);
}

int integerOf (const juce::var& value)
{
    return value.isString() ? readInteger (value.toString()) : static_cast<int> (value);
}

bool flagOf (const juce::var& value)
{
    if (! value.isString())
        return static_cast<bool> (value);

    const auto text = value.toString().trim();
    return readInteger (text) != 0 || text.equalsIgnoreCase ("true") || text.equalsIgnoreCase ("yes");
}
} // namespace tarvex
