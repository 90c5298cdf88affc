#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace tarvex
{
// Whether file names a regular file (links followed). Looks at the file without opening it, so a
// FIFO, a device, a socket or a directory is told apart without side effects.
bool isRegularFile (const juce::File& file);

// Opens file for reading only when it is a regular file; null otherwise or when it does not open.
// Opening for reading would block on a FIFO until a writer comes, and may act on a device: such
// files are refused from their status before any open, and the open itself never waits, and what
// it opened is checked again, so a path replaced between the check and the open is refused too.
// openError tells a regular file that would not open (the system's error number, as for a file
// the user may not read) from one that is missing or no regular file (0). Every access of the file
// (the look at its status, the open, each read and seek of the stream, its close) is timed on the
// calling thread's FileAccessWatch, if it has one, which also keeps why a read or seek failed; a
// stream whose read failed reads nothing more and is exhausted.
std::unique_ptr<juce::InputStream> openRegularFile (const juce::File& file, int& openError);
std::unique_ptr<juce::InputStream> openRegularFile (const juce::File& file);

// For tests: called on the reading thread with the file before openRegularFile looks at it and
// before each read of a stream it opened. A test stands in for a file system that stops answering
// by not returning from it until the test lets it. Null (the default) for none.
enum class FileAccess
{
    open,
    read
};
using FileAccessHook = void (*) (const juce::File&, FileAccess);
void setFileAccessHookForTests (FileAccessHook hook) noexcept;
} // namespace tarvex
