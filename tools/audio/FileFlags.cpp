#include "FileFlags.h"

#include "ProcEntry.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace quorvane::tools
{
namespace
{
    // The flags the status may hold, with their attribute there.
    constexpr std::pair<int, unsigned long long> inStatus[] {
        { FS_APPEND_FL, STATX_ATTR_APPEND },
        { FS_IMMUTABLE_FL, STATX_ATTR_IMMUTABLE },
        { FS_NODUMP_FL, STATX_ATTR_NODUMP },
        { FS_COMPR_FL, STATX_ATTR_COMPRESSED },
    };

    constexpr std::pair<int, char> letters[] {
        { FS_SECRM_FL, 's' },  { FS_UNRM_FL, 'u' },    { FS_COMPR_FL, 'c' },   { FS_SYNC_FL, 'S' },        { FS_IMMUTABLE_FL, 'i' },
        { FS_APPEND_FL, 'a' }, { FS_NODUMP_FL, 'd' },  { FS_NOATIME_FL, 'A' }, { FS_JOURNAL_DATA_FL, 'j' }, { FS_NOTAIL_FL, 't' },
        { FS_NOCOW_FL, 'C' },  { FS_NOCOMP_FL, 'm' },  { FS_DIRSYNC_FL, 'D' }, { FS_TOPDIR_FL, 'T' },       { FS_PROJINHERIT_FL, 'P' },
    };

    // What the status of file says: its type, the flags it can tell and those of them set.
    struct StatusFlags
    {
        mode_t type = 0;
        int shown = 0;
        int set = 0;
    };

    StatusFlags statusFlagsOf (int file)
    {
        StatusFlags flags;
        struct statx status {};
        if (::statx (file, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_TYPE, &status) != 0)
            return flags;
        flags.type = status.stx_mode & S_IFMT;
        for (const auto& [flag, attribute] : inStatus)
        {
            flags.shown |= (status.stx_attributes_mask & attribute) != 0 ? flag : 0;
            flags.set |= (status.stx_attributes & attribute) != 0 ? flag : 0;
        }
        return flags;
    }

    // The file open in file (as a path only) opened anew, the same file whatever its name leads to
    // now: a folder through itself, a file through its entry under /proc, for reading or, a file the
    // user may only write, for writing.
    int reopen (int file, mode_t type)
    {
        if (type == S_IFDIR)
            return ::openat (file, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const auto entry = procEntry (file);
        if (! entry)
        {
            errno = ENOENT;
            return -1;
        }
        const auto opened = ::open (entry->c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (opened >= 0 || errno != EACCES || type != S_IFREG)
            return opened;
        return ::open (entry->c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    }
} // namespace

std::optional<int> fileFlagsOf (int file, int wanted)
{
    const auto status = statusFlagsOf (file);
    // A device's driver would take the request as its own: asked of regular files and folders only.
    if ((wanted & ~status.shown) == 0 || (status.type != S_IFREG && status.type != S_IFDIR))
        return status.set & wanted;

    // Asked of the descriptor itself where it was opened for reading or writing.
    int found = 0;
    auto asked = ::ioctl (file, FS_IOC_GETFLAGS, &found) == 0;
    auto error = errno;
    if (! asked && error == EBADF) // opened as a path only
    {
        const auto opened = reopen (file, status.type);
        if (opened < 0)
            return std::nullopt;
        asked = ::ioctl (opened, FS_IOC_GETFLAGS, &found) == 0;
        error = errno;
        ::close (opened);
    }
    if (asked)
        return found & wanted;
    if (error == ENOTTY || error == EOPNOTSUPP || error == EINVAL)
        return status.set & wanted; // a file system without such flags
    errno = error;
    return std::nullopt;
}

int fileFlagsOf (int folder, const std::string& name, int wanted)
{
    const auto file = name.empty() ? folder : ::openat (folder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (file < 0)
        return 0;
    const auto flags = fileFlagsOf (file, wanted);
    const auto set = flags ? *flags : statusFlagsOf (file).set & wanted;
    if (file != folder)
        ::close (file);
    return set;
}

juce::String chattrText (int flags)
{
    juce::String text ("+");
    for (const auto& [flag, letter] : letters)
        if ((flags & flag) != 0)
            text << juce::String::charToString (letter);
    return text;
}
} // namespace quorvane::tools
