#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace quorvane::tools
{
// The render hosts' arguments as text that keeps every byte given. A file name is bytes (any but
// "/" and NUL), not always UTF-8, and is found as `cat` finds it, by those bytes; the options
// themselves are text. A byte that is not part of UTF-8 is held as the code point U+DC00 plus the
// byte, which no UTF-8 text holds, so that the bytes come back unchanged, and messages show it as
// \xNN (see shownArgument).
juce::String argumentText (const char* bytes);

// The bytes the text was made from (for the kernel).
std::string argumentBytes (const juce::String& text);

// Any text from outside (a name or value that the command line, a document, a plug-in or a file
// system gave) as messages, listings and summaries print it, shown where the message is made and
// only there (shown again, its backslashes would double). A name is anyone's, and a terminal obeys
// the control characters in it as commands (ESC starts one, a newline splits a line). Shown as \xNN
// are the bytes that are not UTF-8 and the bytes of every control character: the C0 controls and
// DEL, one byte each, and the C1 controls U+0080..U+009F, whose UTF-8 is \xc2 and the code (ESC is
// \x1b, a newline \x0a, U+009B \xc2\x9b). A backslash is \\, so that no name passes for a shown
// one, and the bytes can be had back. Every other character, accents and CJK included, is itself,
// and a text without any of these is returned as it is.
juce::String shownArgument (const juce::String& text);

// Whether it holds any byte that is not UTF-8: the framework's files and paths cannot take one.
bool holdsBytesThatAreNotText (const juce::String& text);
} // namespace quorvane::tools
