#pragma once

#include "FoundFile.h"
#include "OutputPath.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace quorvane::tools
{
// The name of the file an option's value names, kept as typed, to be found when it is read (see
// FoundFile); nothing, with the reason in error, for an empty name, for "-" (the hosts read and
// write files only, not standard input and output) or, for a file, a name ending in "/".
std::optional<juce::String> readFileOption (const juce::String& option, const juce::String& value, juce::String& error,
                                            FileOptionKind kind = FileOptionKind::file);

// The same for a file the render writes, its name kept as typed (see OutputPath).
std::optional<OutputPath> readOutputOption (const juce::String& option, const juce::String& value, juce::String& error);
} // namespace quorvane::tools
