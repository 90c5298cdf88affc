#pragma once

#include "OutputPath.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace quorvane::tools
{
// What a file named on the render hosts' command line may be.
enum class FileOptionKind
{
    file,  // a file: a name ending in "/" names a folder and is refused
    bundle // a plug-in bundle, which is a folder
};

// The file an option's value names, from the working folder; nothing, with the reason in error,
// for an empty name, for "-" (the hosts read and write files only, not standard input and output)
// or, for a file, a name ending in "/".
std::optional<juce::File> readFileOption (const juce::String& option, const juce::String& value, juce::String& error,
                                          FileOptionKind kind = FileOptionKind::file);

// The same for a file the render writes, its name kept as typed (see OutputPath).
std::optional<OutputPath> readOutputOption (const juce::String& option, const juce::String& value, juce::String& error);
} // namespace quorvane::tools
