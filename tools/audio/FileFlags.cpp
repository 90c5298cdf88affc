#include "FileFlags.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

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
} // namespace

int fileFlagsOf (int folder, const std::string& name, int wanted)
{
    int shown = 0, inStatusSet = 0;
    struct statx status {};
    const auto self = name.empty() ? AT_EMPTY_PATH : 0;
    if (::statx (folder, name.c_str(), AT_SYMLINK_NOFOLLOW | self, STATX_TYPE, &status) == 0)
        for (const auto& [flag, attribute] : inStatus)
        {
            shown |= (status.stx_attributes_mask & attribute) != 0 ? flag : 0;
            inStatusSet |= (status.stx_attributes & attribute) != 0 ? flag : 0;
        }
    if ((wanted & ~shown) == 0)
        return inStatusSet & wanted;

    const auto opened = ::openat (folder, name.empty() ? "." : name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (opened < 0)
        return inStatusSet & wanted;
    // A device's driver would take the request as its own: asked of regular files and folders only.
    struct stat openedStatus {};
    int found = 0;
    const auto asked = ::fstat (opened, &openedStatus) == 0 && (S_ISREG (openedStatus.st_mode) || S_ISDIR (openedStatus.st_mode))
                    && ::ioctl (opened, FS_IOC_GETFLAGS, &found) == 0;
    ::close (opened);
    return (asked ? found : inStatusSet) & wanted;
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
