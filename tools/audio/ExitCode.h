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
    offlineWaitExpired = 5 // rendered and written, but the engine played on without a build or file it waited for too long (or that did not answer)
};
} // namespace quorvane::tools
