/*
 * Finds the /proc/self/fd path for a descriptor, and returns it only after checking the folder's
 * file system and that the entry leads to the descriptor's own file.
 */
#include "ProcEntry.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace quorvane::tools
{
std::optional<std::string> procEntry (int descriptor)
{
    const auto folder = ::open ("/proc/self/fd", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return std::nullopt;
    struct statfs system {};
    const auto isProc = ::fstatfs (folder, &system) == 0 && system.f_type == PROC_SUPER_MAGIC;
    const auto number = std::to_string (descriptor);
    struct stat entry {}, held {};
    // Flags 0 follow the entry to its file; a descriptor that is not open fails fstat, giving
    // nullopt.
    const auto leadsThere = isProc && ::fstatat (folder, number.c_str(), &entry, 0) == 0 && ::fstat (descriptor, &held) == 0
                         && entry.st_dev == held.st_dev && entry.st_ino == held.st_ino;
    ::close (folder);
    if (! leadsThere)
        return std::nullopt;
    return "/proc/self/fd/" + number;
}
} // namespace quorvane::tools
