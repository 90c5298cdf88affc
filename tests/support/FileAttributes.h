#pragma once

#include <juce_core/juce_core.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <linux/posix_acl.h>
#include <linux/posix_acl_xattr.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <tuple>

namespace quorvane::test
{
// An access control list as the kernel keeps it (system.posix_acl_access, _default): entries of
// tag (ACL_USER_OBJ ...), permissions (rwx as 4, 2, 1) and id, by tag and then id.
inline std::string accessControlList (std::initializer_list<std::tuple<int, int, std::uint32_t>> entries)
{
    std::string value;
    const auto put = [&value] (auto number)
    {
        for (size_t i = 0; i < sizeof (number); ++i)
            value += (char) ((number >> (8 * i)) & 0xff);
    };
    put ((std::uint32_t) POSIX_ACL_XATTR_VERSION);
    for (const auto& [tag, permissions, id] : entries)
    {
        put ((std::uint16_t) tag);
        put ((std::uint16_t) permissions);
        put (id);
    }
    return value;
}

// The id of the entries that name no user or group.
constexpr std::uint32_t noAclId = (std::uint32_t) ACL_UNDEFINED_ID;

// A file or folder opened to ask for its flags: for reading, or for writing a file the tests may
// only write.
inline int openForFlags (const juce::File& file)
{
    const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    return fd >= 0 || errno != EACCES ? fd : ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
}

// chattr on a file or folder: false where the tests' rights or the file system do not allow it.
inline bool setFileFlags (const juce::File& file, int flags)
{
    const auto fd = openForFlags (file);
    const auto done = fd >= 0 && ::ioctl (fd, FS_IOC_SETFLAGS, &flags) == 0;
    if (fd >= 0)
        ::close (fd);
    return done;
}

// lsattr: the flags of a file or folder, none where they cannot be read.
inline int fileFlags (const juce::File& file)
{
    int flags = 0;
    const auto fd = openForFlags (file);
    if (fd >= 0 && ::ioctl (fd, FS_IOC_GETFLAGS, &flags) != 0)
        flags = 0;
    if (fd >= 0)
        ::close (fd);
    return flags;
}
} // namespace quorvane::test
