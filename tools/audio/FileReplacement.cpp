#include "FileReplacement.h"

#include "FileFlags.h"
#include "PathWalk.h"
#include "ProcEntry.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

namespace quorvane::tools
{
namespace
{
    std::optional<struct stat> statusAt (int folder, const char* name)
    {
        struct stat status {};
        if (::fstatat (folder, name, &status, AT_SYMLINK_NOFOLLOW) != 0)
            return std::nullopt;
        return status;
    }

    bool sameFile (const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

    juce::String errorText (int errorNumber) { return std::strerror (errorNumber); }

    juce::String sizeText (juce::int64 bytes)
    {
        const auto exact = juce::String (bytes) + " bytes";
        return bytes < 1024 ? exact : juce::File::descriptionOfSizeInBytes (bytes) + " (" + exact + ")";
    }

    // The append-only and immutable flags (chattr +a, +i) of name in folder (the folder itself for
    // ""): a file carrying either may not be replaced, a folder carrying either takes no rename.
    int protectionFlagsOf (int folder, const std::string& name) { return fileFlagsOf (folder, name, FS_APPEND_FL | FS_IMMUTABLE_FL); }

    // A file mounted over another (mount --bind): the rename would fail with "Device or resource busy".
    bool isMountPoint (int folder, const std::string& name, const struct stat& file)
    {
        struct statx status {};
        if (::statx (folder, name.c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE, &status) == 0 && (status.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0)
            return (status.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
        struct stat folderStatus {};
        return ::fstat (folder, &folderStatus) == 0 && folderStatus.st_dev != file.st_dev;
    }

    // Said on the kernel's word alone (it makes no new name in a removed folder), not from a count of
    // links: some file systems count none for folders that are there.
    juce::String removedText (const juce::String& folder) { return folder + " was removed: nothing can be made in it"; }

    juce::String protectionText (int flags)
    {
        return (flags & FS_IMMUTABLE_FL) != 0 ? "immutable (chattr +i)" : "append-only (chattr +a)";
    }

    // The process's umask, read without changing it (setting it to read it back would touch what
    // other threads create meanwhile): from /proc where it is the kernel's, or else from a child
    // process, whose umask is this one's, and whose change of it touches nothing here.
    std::optional<mode_t> processUmask()
    {
        if (const auto status = ::open ("/proc/self/status", O_RDONLY | O_CLOEXEC); status >= 0)
        {
            struct statfs system {};
            std::string text;
            char buffer[4096];
            ssize_t got = 0;
            const auto isProc = ::fstatfs (status, &system) == 0 && system.f_type == PROC_SUPER_MAGIC;
            while (isProc && (got = ::read (status, buffer, sizeof (buffer))) > 0)
                text.append (buffer, (size_t) got);
            ::close (status);
            if (const auto line = text.find ("\nUmask:"); line != std::string::npos)
                return (mode_t) std::strtoul (text.c_str() + line + 7, nullptr, 8);
        }

        int ends[2];
        if (::pipe2 (ends, O_CLOEXEC) != 0)
            return std::nullopt;
        const auto child = ::fork();
        if (child == 0)
        {
            const auto mask = ::umask (0);
            ::_exit (::write (ends[1], &mask, sizeof (mask)) == sizeof (mask) ? 0 : 1);
        }
        ::close (ends[1]);
        mode_t mask = 0;
        const auto got = child > 0 ? ::read (ends[0], &mask, sizeof (mask)) : -1;
        ::close (ends[0]);
        if (child > 0)
            ::waitpid (child, nullptr, 0);
        return got == (ssize_t) sizeof (mask) ? std::optional<mode_t> (mask) : std::nullopt;
    }

    // The permissions a new file gets: 0666 less the process's umask.
    mode_t newFileModeFromUmask()
    {
        return 0666 & ~processUmask().value_or (022);
    }

    // Hidden names are short whatever the target's name, so that any name the file system takes
    // works: the prefix stands for the target, the rest tells apart renders of it.
    constexpr size_t randomDigits = 8;
    constexpr int maxNameAttempts = 64; // names taken by other renders of the same target

    std::string randomHex()
    {
        static std::random_device device;
        char text[randomDigits + 1];
        std::snprintf (text, sizeof (text), "%08x", (unsigned int) device());
        return text;
    }

    // A name of the form prefix + randomDigits lowercase hexadecimal digits, as a render makes.
    bool isHiddenName (const char* name, const std::string& prefix)
    {
        const auto length = std::strlen (name);
        if (length != prefix.size() + randomDigits || std::strncmp (name, prefix.c_str(), prefix.size()) != 0)
            return false;
        return std::all_of (name + prefix.size(), name + length, [] (char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
    }

    // A hidden file that an earlier, killed replacement of the same target left. Each replacement
    // holds a lock on its file for as long as it runs, so a file that can be locked is one nobody
    // writes any more. Only the user's own regular files under such names go, and never through a
    // link: the name is looked at, then opened without following a link and without waiting, and
    // removed only while it still names the file that was locked.
    void removeLeftovers (int folder, const std::string& prefix)
    {
        const auto listing = ::openat (folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (listing < 0)
            return; // a folder we may not list: whatever is there stays
        auto* directory = ::fdopendir (listing);
        if (directory == nullptr)
        {
            ::close (listing);
            return;
        }
        std::vector<std::string> names;
        while (const auto* entry = ::readdir (directory))
            if (isHiddenName (entry->d_name, prefix))
                names.emplace_back (entry->d_name);
        ::closedir (directory);

        const auto isLeftover = [] (const struct stat& status) { return S_ISREG (status.st_mode) && status.st_uid == ::geteuid(); };
        for (const auto& name : names)
        {
            const auto named = statusAt (folder, name.c_str());
            if (! named || ! isLeftover (*named))
                continue;
            const auto fd = ::openat (folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            if (fd < 0)
                continue;
            struct stat opened {};
            if (::fstat (fd, &opened) == 0 && sameFile (opened, *named) && ::flock (fd, LOCK_EX | LOCK_NB) == 0)
                if (const auto still = statusAt (folder, name.c_str()); still && sameFile (*still, opened) && isLeftover (*still))
                    ::unlinkat (folder, name.c_str(), 0);
            ::close (fd);
        }
    }
} // namespace

std::string FileReplacement::hiddenNamePrefix (const std::string& fileName)
{
    // FNV-1a over the name's bytes: the same on every run and build.
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const auto byte : fileName)
        hash = (hash ^ (unsigned char) byte) * 0x100000001b3ull;
    char text[40];
    std::snprintf (text, sizeof (text), ".render-%016llx-", (unsigned long long) hash);
    return text;
}

FileReplacement::FileReplacement (const OutputPath& outputPath, OutputTarget outputTarget)
    : path (outputPath), target (std::move (outputTarget)), folder (target.getFolder())
{
}

FileReplacement::~FileReplacement()
{
    if (! committed && ! hiddenName.empty())
        ::unlinkat (folder, hiddenName.c_str(), 0);
    if (fd >= 0)
        ::close (fd);
}

std::unique_ptr<FileReplacement> FileReplacement::create (const OutputPath& path, juce::int64 expectedBytes, juce::String& error, Naming naming)
{
    const auto fail = [&] (const juce::String& reason) -> std::unique_ptr<FileReplacement>
    {
        error = "cannot write " + path.getName() + ": " + reason;
        return nullptr;
    };

    auto target = OutputTarget::find (path);
    if (target.getProblem() != OutputTarget::Problem::none)
        return fail (target.getReason());
    std::unique_ptr<FileReplacement> replacement (new FileReplacement (path, std::move (target)));
    const auto folder = replacement->folder;
    const auto& name = replacement->target.getName();
    const auto itsFolder = replacement->target.describeFolder();
    const auto& earlier = replacement->target.getExisting();
    const auto folderFlags = protectionFlagsOf (folder, {});

    if (earlier)
    {
        // Found out now rather than by the rename after the whole render.
        if (const auto flags = protectionFlagsOf (folder, name); flags != 0)
            return fail ("it is " + protectionText (flags) + ": it may not be replaced, and is left as it was");
        if (folderFlags != 0)
            return fail (itsFolder + " is " + protectionText (folderFlags) + ": no file in it may be replaced; the file is left as it was");
        if (::faccessat (folder, name.c_str(), W_OK, AT_EACCESS) != 0)
        {
            const auto why = errorText (errno);
            return fail (why + ": the file may not be written, and is left as it was");
        }

        // In a folder with the sticky bit (/tmp), only a file's owner, the folder's owner or root
        // may replace it, whatever its permissions say.
        struct stat folderStatus {};
        const auto user = ::geteuid();
        if (::fstat (folder, &folderStatus) == 0 && (folderStatus.st_mode & S_ISVTX) != 0 && user != 0 && earlier->st_uid != user
            && folderStatus.st_uid != user)
            return fail ("it belongs to another user, in a folder where only a file's owner may replace it; it is left as it was");

        if (isMountPoint (folder, name, *earlier))
            return fail ("a file is mounted there (as by mount --bind), and no other file may take its place; it is left as it was");

        juce::String why;
        replacement->kept = KeptAttributes::read (folder, name, *earlier, why);
        if (! replacement->kept)
            return fail (why + "; the file is left as it was");
    }
    else if ((folderFlags & FS_IMMUTABLE_FL) != 0)
    {
        return fail (itsFolder + " is " + protectionText (FS_IMMUTABLE_FL) + ": no file may be made in it");
    }

    removeLeftovers (folder, hiddenNamePrefix (name));

    if (expectedBytes > 0)
    {
        // Under a file-size limit (ulimit -f) the write would fail once it reached the limit.
        if (struct rlimit limit {}; ::getrlimit (RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                                    && (rlim_t) expectedBytes > limit.rlim_cur)
            return fail ("it needs " + sizeText (expectedBytes) + ", and the file-size limit (ulimit -f) is " + sizeText ((juce::int64) limit.rlim_cur));

        // A file system that counts no blocks at all (some network and user-space ones) says nothing of its room.
        if (struct statvfs space {}; ::fstatvfs (folder, &space) == 0 && space.f_blocks > 0)
            if (const auto available = (juce::int64) space.f_bavail * (juce::int64) space.f_frsize; available < expectedBytes)
                return fail ("it needs " + sizeText (expectedBytes) + ", and its file system has " + sizeText (available) + " free");
    }

    // An append-only folder takes new names but lets none go: a file named there before it is
    // whole would stay, half written, if the render failed. The new file gets the name itself, and
    // only once complete, which needs a file without a name until then.
    replacement->namedInPlace = ! earlier && (folderFlags & FS_APPEND_FL) != 0;
    if (replacement->namedInPlace)
    {
        if (naming == Naming::unnamedWherePossible && replacement->openUnnamed())
            return PathWalk::isRemoved (folder) ? fail (removedText (itsFolder)) : std::move (replacement);
        if (naming == Naming::hidden || errno == EOPNOTSUPP || errno == EISDIR || errno == ENOENT)
            return fail (itsFolder + " is " + protectionText (FS_APPEND_FL)
                         + ": a file named there stays, so it is named only once complete, and its file system cannot make a file "
                           "without a name until then; nothing is written");
        const auto why = errorText (errno);
        return fail ("cannot create a file in " + itsFolder + ": " + why);
    }

    const auto unnamed = naming == Naming::unnamedWherePossible && replacement->openUnnamed();
    if (! unnamed && ! replacement->openHidden())
    {
        if (errno == ENOENT)
            return fail (removedText (itsFolder));
        const auto why = errorText (errno);
        return fail ("cannot create a file in " + itsFolder + ": " + why + (earlier ? "; the file is left as it was" : ""));
    }
    // Some file systems (tmpfs) make a file without a name even in a removed folder, which would
    // then refuse it a name only once rendered: the kernel is asked now.
    if (unnamed && PathWalk::isRemoved (folder))
        return fail (removedText (itsFolder));

    // Given before anything is rendered, so that what cannot be kept stops the render first.
    if (juce::String why; replacement->kept && ! replacement->kept->giveBeforeWriting (replacement->fd, why, replacement->note))
        return fail (why + "; the file is left as it was");
    return replacement;
}

bool FileReplacement::openUnnamed()
{
    // On failure the hidden way is tried: a file system without unnamed files takes it, and a
    // folder that takes no new files refuses it too, for the same reason.
    fd = ::openat (folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    // The name comes by linking the file's entry under /proc; without it there is no way to name it.
    struct stat status {};
    if (::fstat (fd, &status) != 0 || ! procEntry (fd))
    {
        ::close (std::exchange (fd, -1));
        return false;
    }
    newFileMode = status.st_mode & 0777; // as the umask and the folder's default permissions made it
    ::flock (fd, LOCK_EX);               // held while linked under a hidden name, until the rename
    return true;
}

bool FileReplacement::openHidden()
{
    // Readable by the user alone while it is written (unless the access control list it takes up
    // front from the file it replaces lets others read it too); it gets its permissions when complete.
    newFileMode = newFileModeFromUmask();
    const auto prefix = hiddenNamePrefix (target.getName());
    for (int attempt = 0; attempt < maxNameAttempts; ++attempt)
    {
        auto name = prefix + randomHex();
        fd = ::openat (folder, name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0)
        {
            if (errno == EEXIST)
                continue;
            return false;
        }
        // Locked, and still named so: a cleanup by another render may have taken the file between
        // its creation and the lock (asked by the name, not by a count of links, which some file
        // systems do not keep).
        struct stat status {};
        if (::flock (fd, LOCK_EX) == 0 && ::fstat (fd, &status) == 0)
            if (const auto named = statusAt (folder, name.c_str()); named && sameFile (*named, status))
            {
                hiddenName = std::move (name);
                return true;
            }
        ::close (std::exchange (fd, -1));
    }
    errno = EEXIST;
    return false;
}

juce::String FileReplacement::describe() const
{
    return path.getName() + (note.isEmpty() ? juce::String() : " (" + note + ")");
}

std::unique_ptr<FileDescriptorOutputStream> FileReplacement::createStream() const
{
    return std::make_unique<FileDescriptorOutputStream> (fd);
}

bool FileReplacement::takeTargetName()
{
    // In an append-only folder by a link of its own, which never replaces a file there.
    if (namedInPlace)
    {
        const auto entry = procEntry (fd);
        return entry && ::linkat (AT_FDCWD, entry->c_str(), folder, target.getName().c_str(), AT_SYMLINK_FOLLOW) == 0;
    }
    return (! isUnnamed() || link()) && ::renameat (folder, hiddenName.c_str(), folder, target.getName().c_str()) == 0;
}

bool FileReplacement::link()
{
    const auto entry = procEntry (fd);
    if (! entry)
    {
        errno = ENOENT; // /proc went
        return false;
    }
    const auto prefix = hiddenNamePrefix (target.getName());
    for (int attempt = 0; attempt < maxNameAttempts; ++attempt)
    {
        auto name = prefix + randomHex();
        if (::linkat (AT_FDCWD, entry->c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
        {
            hiddenName = std::move (name);
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

bool FileReplacement::commit (juce::String& error)
{
    if (kept)
        kept->giveWhenComplete (fd);
    else
        ::fchmod (fd, newFileMode);

    if (::fsync (fd) != 0 || ! takeTargetName())
    {
        const auto why = errno;
        error = errorText (why);
        if (namedInPlace && why == EEXIST)
            error << ": another file took the name meanwhile, and an append-only folder lets none be replaced";
        return false;
    }
    committed = true;

    // The rename itself reaches the disk with the folder.
    if (const auto listing = ::openat (folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); listing >= 0)
    {
        ::fsync (listing);
        ::close (listing);
    }
    return true;
}
} // namespace quorvane::tools
