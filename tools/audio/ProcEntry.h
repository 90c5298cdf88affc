#pragma once

#include <optional>
#include <string>

namespace quorvane::tools
{
// /proc/self/fd/N, the kernel's name for what descriptor N holds (a file, or a folder to find
// names in), for a reader that takes only paths: only where /proc is the kernel's and the entry
// leads to the descriptor's own file. A sandbox or build root may have no /proc, or anything at
// that name (an empty folder, a file put there); nothing then is read through it.
std::optional<std::string> procEntry (int descriptor);
} // namespace quorvane::tools
