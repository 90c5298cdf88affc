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
std::unique_ptr<juce::InputStream> openRegularFile (const juce::File& file);
} // namespace tarvex
