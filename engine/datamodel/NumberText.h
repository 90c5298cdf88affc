#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string_view>

namespace tarvex
{
// A decimal number in the whole of text (surrounding spaces allowed), parsed without the
// possibility of overflow (the framework's own reader overflows a signed integer on a long
// exponent); nothing for anything else or for a value outside double's range.
std::optional<double> parseNumber (std::string_view text);

// Stored documents keep their values as text until something reads them as numbers. These read a
// value as the framework's own conversions do (the leading number of a text, 0 for none; an
// integer from the leading digits, wrapping as the framework does; "true" or a non-zero integer is
// on), without the framework's undefined behaviour on a long exponent or on the most negative
// integer, which a damaged document can hold.
double numberOf (const juce::var& value);
int integerOf (const juce::var& value);
bool flagOf (const juce::var& value);

// The same readings of a text, such as one a host or a file's metadata hands over.
double readNumber (const juce::String& text);
int readInteger (const juce::String& text);
} // namespace tarvex
