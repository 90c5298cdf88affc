/*
 * Parses command-line numbers strictly with std::from_chars. The value is then narrowed to a range
 * and, for a NumberOption, to whole values. optionError builds the message shown when a value is
 * refused.
 */
#include "CommandLineNumbers.h"

#include "CommandLineText.h"

#include <charconv>
#include <cmath>

namespace quorvane::tools
{
std::optional<double> readNumber (const juce::String& text)
{
    // from_chars reads no locale, blanks, hexadecimal or leading plus; a plus is taken off here.
    auto trimmed = text.trim();
    // A plus is dropped only when no minus follows it, so "+-5" keeps its plus and is refused. A
    // lone "+" becomes empty and fails below.
    if (trimmed.startsWithChar ('+') && trimmed[1] != '-')
        trimmed = trimmed.substring (1);

    const auto* begin = trimmed.toRawUTF8();
    const auto* end = begin + trimmed.getNumBytesAsUTF8();
    double value = 0.0;
    const auto [stop, status] = std::from_chars (begin, end, value, std::chars_format::general);
    // stop != end refuses a number with anything after it, such as "2s". isfinite refuses the
    // "inf" and "nan" that from_chars accepts.
    if (status != std::errc() || stop != end || ! std::isfinite (value))
        return std::nullopt;
    return value;
}

std::optional<double> readNumberInRange (const juce::String& text, double lowest, double highest)
{
    const auto value = readNumber (text);
    return value && *value >= lowest && *value <= highest ? value : std::nullopt;
}

std::optional<double> NumberOption::read (const juce::String& text) const
{
    const auto value = readNumberInRange (text, lowest, highest);
    return value && (! whole || *value == std::floor (*value)) ? value : std::nullopt;
}

juce::String optionError (const juce::String& option, const juce::String& value, const juce::String& expected)
{
    return option + " " + shownArgument (value).quoted() + ": " + expected;
}
} // namespace quorvane::tools
