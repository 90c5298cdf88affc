#pragma once

namespace quorvane::tools
{
// What the render hosts exit with.
enum ExitCode : int
{
    success = 0,
    badCommandLine = 1,  // unknown option, missing or bad value
    unusableInput = 2,   // a file, plug-in or document that cannot be used, an unknown name, a refused value
    outputNotWritten = 3,
    nonFiniteOutput = 4, // rendered and written, but the output holds NaN or infinite samples
    outputIncomplete = 5 // rendered and written, but the output lacks a file the document plays that did not load, or what an offline wait gave up on
};
} // namespace quorvane::tools
