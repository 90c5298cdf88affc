#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace quorvane::tools
{
// The render hosts' arguments as text that keeps every byte given. A file name is bytes (any but
// "/" and NUL), not always UTF-8, and is found as `cat` finds it, by those bytes; the options
// themselves are text. A byte that is not part of UTF-8 is held as the code point U+DC00 plus the
// byte, which no UTF-8 text holds, so that the bytes come back unchanged, and messages show it as
// \xNN.
juce::String argumentText (const char* bytes);

// The bytes the text was made from (for the kernel).
std::string argumentBytes (const juce::String& text);

// For messages: the bytes that are not UTF-8 as \xNN.
juce::String shownArgument (const juce::String& text);

// Whether it holds any byte that is not UTF-8: the framework's files and paths cannot take one.
bool holdsBytesThatAreNotText (const juce::String& text);
} // namespace quorvane::tools
