#include "KeptAttributes.h"

#include "CommandLineText.h"
#include "FileFlags.h"
#include "ProcEntry.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace quorvane::tools
{
namespace
{
    juce::String errorText (int errorNumber) { return std::strerror (errorNumber); }

    // The flags that say how a file is kept, which a new file takes as the user may set them. The
    // append-only and immutable ones are not among them: a file carrying either is never replaced.
    constexpr int keptFlags = FS_SECRM_FL | FS_UNRM_FL | FS_COMPR_FL | FS_SYNC_FL | FS_NODUMP_FL | FS_NOATIME_FL | FS_JOURNAL_DATA_FL
                            | FS_NOTAIL_FL | FS_NOCOW_FL | FS_NOCOMP_FL;

    // New contents drop file capabilities, however they are written.
    constexpr const char* droppedByWriting = "security.capability";

    bool hasEffectiveCapability (int capability)
    {
        __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
        __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] {};
        return ::syscall (SYS_capget, &header, data) == 0 && (data[capability / 32].effective & (1u << (capability % 32))) != 0;
    }

    // The set-ID bits as writing into the file leaves them (the kernel's rule for a write).
    mode_t modeAfterWriting (mode_t mode)
    {
        mode &= 07777;
        if (hasEffectiveCapability (CAP_FSETID))
            return mode;
        mode &= ~(mode_t) S_ISUID;
        return (mode & S_IXGRP) != 0 ? mode & ~(mode_t) S_ISGID : mode;
    }

    // A list or a value of extended attributes, asked for with the room it needs (it may grow
    // between the asking and the reading).
    template <typename Read>
    std::optional<std::string> readGrowing (Read&& readInto)
    {
        for (int attempt = 0; attempt < 8; ++attempt)
        {
            const auto size = readInto (nullptr, 0);
            if (size < 0)
                return std::nullopt;
            std::string text ((size_t) size, '\0');
            const auto got = readInto (text.data(), text.size());
            if (got >= 0)
            {
                text.resize ((size_t) got);
                return text;
            }
            if (errno != ERANGE)
                return std::nullopt;
        }
        errno = ERANGE;
        return std::nullopt;
    }

    // The file whose attributes are read, the one found (its status earlier) however it is named now:
    // through its entry under /proc, without opening it (the user may write it yet not read it);
    // without /proc, opened anew by its name for reading or, where the user may only write it, for
    // writing (which changes nothing in it), and kept only as the file found.
    class TheFile
    {
    public:
        TheFile (int folder, const std::string& name, const struct stat& earlier)
        {
            path = ::openat (folder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
            entry = path >= 0 ? procEntry (path) : std::nullopt;
            if (path >= 0 && ! entry)
            {
                constexpr auto flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
                opened = ::openat (folder, name.c_str(), O_RDONLY | flags);
                if (opened < 0 && errno == EACCES)
                    opened = ::openat (folder, name.c_str(), O_WRONLY | flags);
            }
            struct stat status {};
            if (getDescriptor() < 0)
                error = errorText (errno);
            else if (::fstat (getDescriptor(), &status) != 0 || status.st_dev != earlier.st_dev || status.st_ino != earlier.st_ino)
                error = "it was replaced meanwhile";
        }

        ~TheFile()
        {
            for (const auto descriptor : { path, opened })
                if (descriptor >= 0)
                    ::close (descriptor);
        }

        TheFile (const TheFile&) = delete;
        TheFile& operator= (const TheFile&) = delete;

        bool isOpen() const { return error.isEmpty(); }
        const juce::String& getError() const { return error; }
        int getDescriptor() const { return opened >= 0 ? opened : entry ? path : -1; }

        ssize_t listAttributes (char* into, size_t size) const
        {
            return entry ? ::listxattr (entry->c_str(), into, size) : ::flistxattr (opened, into, size);
        }

        ssize_t getAttribute (const char* attribute, char* into, size_t size) const
        {
            return entry ? ::getxattr (entry->c_str(), attribute, into, size) : ::fgetxattr (opened, attribute, into, size);
        }

    private:
        int path = -1, opened = -1;
        std::optional<std::string> entry;
        juce::String error;
    };

    juce::String attributeText (const std::string& name)
    {
        return name == "system.posix_acl_access" ? juce::String ("access control list (system.posix_acl_access)")
                                                 : "extended attribute " + shownArgument (argumentText (name.c_str()));
    }
} // namespace

std::optional<KeptAttributes> KeptAttributes::read (int folder, const std::string& name, const struct stat& earlier, juce::String& error)
{
    KeptAttributes kept;
    kept.owner = earlier.st_uid;
    kept.group = earlier.st_gid;
    kept.mode = modeAfterWriting (earlier.st_mode);

    const TheFile file (folder, name, earlier);
    if (! file.isOpen())
    {
        error = file.getError();
        return std::nullopt;
    }
    const auto names = readGrowing ([&file] (char* into, size_t size) { return file.listAttributes (into, size); });
    if (! names && errno != ENOTSUP)
    {
        error = "its extended attributes cannot be listed: " + errorText (errno);
        return std::nullopt;
    }

    // Of the file itself: the user may write it yet not read it.
    const auto flags = fileFlagsOf (file.getDescriptor(), keptFlags);
    if (! flags)
    {
        error = "its file flags (chattr) cannot be read: " + errorText (errno);
        return std::nullopt;
    }
    kept.flags = *flags;

    for (const auto* attribute = names ? names->c_str() : ""; *attribute != '\0'; attribute += std::strlen (attribute) + 1)
    {
        if (std::strcmp (attribute, droppedByWriting) == 0)
            continue;
        const auto value = readGrowing ([&file, attribute] (char* into, size_t size) { return file.getAttribute (attribute, into, size); });
        if (! value)
        {
            if (errno == ENODATA)
                continue; // removed since it was listed
            // A user.* attribute is read only by a user who may read the file.
            const auto unreadable = errno == EACCES && std::strncmp (attribute, "user.", 5) == 0;
            error = "its " + attributeText (attribute) + " cannot be read"
                  + (unreadable ? juce::String (" by a user who may write the file but not read it") : ": " + errorText (errno))
                  + ", and a new file in its place would not have it";
            return std::nullopt;
        }
        kept.extendedAttributes.emplace_back (attribute, *value);
    }
    return kept;
}

bool KeptAttributes::giveBeforeWriting (int fd, juce::String& error, juce::String& note) const
{
    if (::fchown (fd, (uid_t) -1, group) != 0 && (mode & S_ISGID) != 0)
    {
        error = "it is set-group-ID for its group (group " + juce::String (group) + "), which this user cannot give a new file: " + errorText (errno);
        return false;
    }

    for (const auto& [name, value] : extendedAttributes)
        if (::fsetxattr (fd, name.c_str(), value.data(), value.size(), 0) != 0)
        {
            error = "its " + attributeText (name) + " cannot be given to a new file: " + errorText (errno);
            return false;
        }

    // What the folder gives a new file and the earlier one lacks (a default access control list, a
    // file system's inherited properties) is taken off: the replacement gains nothing. Labels of
    // the security modules are theirs to give.
    const auto names = readGrowing ([fd] (char* into, size_t size) { return ::flistxattr (fd, into, size); });
    for (const auto* name = names ? names->c_str() : ""; *name != '\0'; name += std::strlen (name) + 1)
    {
        const auto isKept = [name] (const auto& attribute) { return attribute.first == name; };
        if (std::strncmp (name, "security.", 9) == 0 || std::any_of (extendedAttributes.begin(), extendedAttributes.end(), isKept))
            continue;
        if (::fremovexattr (fd, name) != 0 && errno != ENODATA)
        {
            error = "a new file in its folder gets an " + attributeText (name) + " that it lacks, and it cannot be taken off: " + errorText (errno);
            return false;
        }
    }

    // The kept flags exactly: the folder may give new files some (ext4, Btrfs) that it lacks.
    int now = 0;
    if (::ioctl (fd, FS_IOC_GETFLAGS, &now) != 0)
        now = 0;
    int wanted = (now & ~keptFlags) | flags;
    if (wanted == now || ::ioctl (fd, FS_IOC_SETFLAGS, &wanted) == 0)
        return true;
    const auto why = errno;

    // What the folder alone gives and only a privileged process may take off (ext4's +j, data
    // journalling) stays, as on any file made there by `>`, and is told of; the earlier file's own
    // flags are given all the same, and the rest of what the folder gave is taken off.
    const auto gained = now & keptFlags & ~flags;
    if (int kept = wanted | gained; why == EPERM && gained != 0 && (kept == now || ::ioctl (fd, FS_IOC_SETFLAGS, &kept) == 0))
    {
        for (auto rest = gained; rest != 0; rest &= rest - 1)
            if (int fewer = kept & ~(rest & -rest); ::ioctl (fd, FS_IOC_SETFLAGS, &fewer) == 0)
                kept = fewer;
        note = "it has file flags (chattr " + chattrText (kept & gained)
             + ") that the earlier file lacked: its folder gives them to every new file, and only a privileged process may take them off";
        return true;
    }

    if (const auto missing = flags & ~now; missing != 0)
        error = "its file flags (chattr " + chattrText (missing) + ") cannot be given to a new file: " + errorText (why);
    else
        error = "a new file in its folder gets file flags (chattr " + chattrText (gained) + ") that it lacks, and they cannot be taken off: " + errorText (why);
    return false;
}

void KeptAttributes::giveWhenComplete (int fd) const
{
    // Without the right to give the file away, the group alone may still be kept.
    if (::fchown (fd, owner, group) != 0)
        ::fchown (fd, (uid_t) -1, group);
    ::fchmod (fd, mode);
}
} // namespace quorvane::tools
