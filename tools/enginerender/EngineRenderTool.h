#pragma once

#include "ExitCode.h"

#include <juce_core/juce_core.h>

#include <ostream>

namespace quorvane::enginerender
{
using tools::ExitCode;
using enum tools::ExitCode;

// The whole tool: parses the arguments (after the program name), loads the document, applies the
// settings, lists or renders, writes the files and prints the figures to out, problems to err.
// Runs on the message thread: the engine's latency reports arrive there. A progress line goes to
// err when it is a terminal, unless --quiet.
int runEngineRender (const juce::StringArray& args, std::ostream& out, std::ostream& err, bool errIsTerminal = false);

// What a stop signal does besides stopping the render at its next block: ends every offline wait
// of the engine (for a file, a preparation or a build) at once, so that a block waiting does not
// hold the stop up. Only sets a flag: safe in a signal handler.
void stopWaiting() noexcept;
} // namespace quorvane::enginerender
