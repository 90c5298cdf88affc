#pragma once

#include <juce_core/juce_core.h>

#include <ostream>

namespace quorvane::enginerender
{
// What tarvex_render exits with.
enum ExitCode : int
{
    success = 0,
    badCommandLine = 1,  // unknown option, missing or bad value
    unusableInput = 2,   // a file that cannot be read, a refused document, an unknown unit or key
    outputNotWritten = 3,
    nonFiniteOutput = 4  // rendered and written, but the output holds NaN or infinite samples
};

// The whole tool: parses the arguments (after the program name), loads the document, applies the
// settings, lists or renders, writes the files and prints the figures to out, problems to err.
// Runs on the message thread: the engine's latency reports arrive there. A progress line goes to
// err when it is a terminal, unless --quiet.
int runEngineRender (const juce::StringArray& args, std::ostream& out, std::ostream& err, bool errIsTerminal = false);
} // namespace quorvane::enginerender
