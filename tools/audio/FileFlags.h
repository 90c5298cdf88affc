#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string>

namespace quorvane::tools
{
// Of the wanted flags that chattr sets (FS_*_FL), those set on the regular file or folder open in
// file (opened as a path only will do), or nothing when they cannot be read. The status holds some
// of them (append-only, immutable, no-dump, compressed) on the file systems that keep them; the
// rest are asked of the file itself: of the descriptor given, where it was opened for reading or
// writing, or of the file opened anew without waiting for reading or, where the user may only
// write it, for writing (which changes nothing in it; a file opened as a path only needs /proc for
// that). A file system that keeps no flags has none set.
std::optional<int> fileFlagsOf (int file, int wanted);

// The same of name in folder, or of the folder itself for "", read as unset where they cannot be read.
int fileFlagsOf (int folder, const std::string& name, int wanted);

// The flags as chattr names them ("+a", "+dA").
juce::String chattrText (int flags);
} // namespace quorvane::tools
