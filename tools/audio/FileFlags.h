#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace quorvane::tools
{
// The flags chattr sets (FS_*_FL) of name in folder, or of the folder itself for "": of the wanted
// ones, those that are set, as far as they can be read. The status holds some of them (append-only,
// immutable, no-dump, compressed) on the file systems that keep them; the rest are asked for on the
// file opened for reading, without waiting, and read as unset where that cannot be done.
int fileFlagsOf (int folder, const std::string& name, int wanted);

// The flags as chattr names them ("+a", "+dA").
juce::String chattrText (int flags);
} // namespace quorvane::tools
