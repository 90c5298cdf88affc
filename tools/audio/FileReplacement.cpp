#include "FileReplacement.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

namespace quorvane::tools
{
namespace
{
    std::optional<struct stat> statusOf (const juce::File& file)
    {
        struct stat status {};
        if (::stat (file.getFullPathName().toRawUTF8(), &status) != 0)
            return std::nullopt;
        return status;
    }

    std::optional<struct stat> statusAt (int folder, const char* name)
    {
        struct stat status {};
        if (::fstatat (folder, name, &status, AT_SYMLINK_NOFOLLOW) != 0)
            return std::nullopt;
        return status;
    }

    bool sameFile (const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

    juce::String kindOf (mode_t mode)
    {
        if (S_ISDIR (mode)) return "a directory";
        if (S_ISCHR (mode) || S_ISBLK (mode)) return "a device";
        if (S_ISFIFO (mode)) return "a FIFO";
        if (S_ISSOCK (mode)) return "a socket";
        return "not a regular file";
    }

    // Where the file is written: a symbolic link's final target, so that the link stays.
    juce::File resolved (const juce::File& target)
    {
        auto file = target;
        for (int hops = 0; file.isSymbolicLink() && hops < 40; ++hops)
            file = file.getLinkedTarget();
        return file;
    }

    juce::String errorText (int errorNumber) { return std::strerror (errorNumber); }

    juce::String sizeText (juce::int64 bytes)
    {
        const auto exact = juce::String (bytes) + " bytes";
        return bytes < 1024 ? exact : juce::File::descriptionOfSizeInBytes (bytes) + " (" + exact + ")";
    }

    // The permissions a new file gets: 0666 less the process's umask, read without changing it
    // (setting it to read it back would touch what other threads create meanwhile).
    mode_t newFileModeFromUmask()
    {
        juce::StringArray lines;
        lines.addLines (juce::File ("/proc/self/status").loadFileAsString());
        for (const auto& line : lines)
            if (line.startsWith ("Umask:"))
                return 0666 & ~(mode_t) std::strtoul (line.fromFirstOccurrenceOf (":", false, false).trim().toRawUTF8(), nullptr, 8);
        return 0644;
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

    // A hidden file that an earlier, killed replacement of the same target left. Each replacement
    // holds a lock on its file for as long as it runs, so a file that can be locked is one nobody
    // writes any more.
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
            if (std::strlen (entry->d_name) == prefix.size() + randomDigits && std::strncmp (entry->d_name, prefix.c_str(), prefix.size()) == 0)
                names.emplace_back (entry->d_name);
        ::closedir (directory);

        for (const auto& name : names)
        {
            const auto fd = ::openat (folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0)
                continue;
            struct stat opened {};
            if (::fstat (fd, &opened) == 0 && S_ISREG (opened.st_mode) && ::flock (fd, LOCK_EX | LOCK_NB) == 0)
                if (const auto named = statusAt (folder, name.c_str()); named && sameFile (*named, opened))
                    ::unlinkat (folder, name.c_str(), 0);
            ::close (fd);
        }
    }
} // namespace

juce::String outputTargetError (const juce::File& target, const std::vector<FileRead>& filesRead)
{
    const auto status = statusOf (target);
    if (! status)
        return {}; // a new file: its folder is tried when it is written

    if (! S_ISREG (status->st_mode))
        return target.getFullPathName() + " is " + kindOf (status->st_mode) + ": the output must be a regular file";

    for (const auto& [file, role] : filesRead)
        if (const auto read = statusOf (file); read && sameFile (*read, *status))
            return target.getFullPathName() + " is " + role + " (" + file.getFullPathName() + "): the render would replace what it reads";
    return {};
}

std::string FileReplacement::hiddenNamePrefix (const juce::File& target)
{
    // FNV-1a over the name's bytes: the same on every run and build.
    // The name is held here: the bytes of a temporary would be freed before the loop reads them.
    const auto name = resolved (target).getFileName().toStdString();
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const auto byte : name)
        hash = (hash ^ (unsigned char) byte) * 0x100000001b3ull;
    char text[40];
    std::snprintf (text, sizeof (text), ".render-%016llx-", (unsigned long long) hash);
    return text;
}

FileReplacement::FileReplacement (const juce::File& resolvedTarget, int folderDescriptor)
    : target (resolvedTarget), targetName (resolvedTarget.getFileName().toStdString()), folder (folderDescriptor)
{
}

FileReplacement::~FileReplacement()
{
    if (! committed && ! hiddenName.empty())
        ::unlinkat (folder, hiddenName.c_str(), 0);
    if (fd >= 0)
        ::close (fd);
    ::close (folder);
}

std::unique_ptr<FileReplacement> FileReplacement::create (const juce::File& requested, juce::int64 expectedBytes, juce::String& error,
                                                          Naming naming)
{
    const auto target = resolved (requested);
    const auto parent = target.getParentDirectory();
    const auto fail = [&] (const juce::String& reason) -> std::unique_ptr<FileReplacement>
    {
        error = "cannot write " + requested.getFullPathName() + ": " + reason;
        return nullptr;
    };

    const auto folder = ::open (parent.getFullPathName().toRawUTF8(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
    {
        const auto why = errno;
        return fail ("its folder " + parent.getFullPathName() + (why == ENOENT ? " does not exist" : ": " + errorText (why)));
    }
    std::unique_ptr<FileReplacement> replacement (new FileReplacement (target, folder));
    const auto& name = replacement->targetName;

    if (const auto longest = ::fpathconf (folder, _PC_NAME_MAX); longest > 0 && (long) name.size() > longest)
        return fail ("its name is " + juce::String ((int) name.size()) + " bytes long; its file system takes at most " + juce::String (longest));

    replacement->earlier = statusAt (folder, name.c_str());
    if (const auto& earlier = replacement->earlier)
    {
        if (! S_ISREG (earlier->st_mode))
            return fail ("it is " + kindOf (earlier->st_mode) + ": the output must be a regular file");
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
    }

    removeLeftovers (folder, hiddenNamePrefix (target));

    // A file system that counts no blocks at all (some network and user-space ones) says nothing of its room.
    if (struct statvfs space {}; expectedBytes > 0 && ::fstatvfs (folder, &space) == 0 && space.f_blocks > 0)
        if (const auto available = (juce::int64) space.f_bavail * (juce::int64) space.f_frsize; available < expectedBytes)
            return fail ("it needs " + sizeText (expectedBytes) + ", and its file system has " + sizeText (available) + " free");

    const auto opened = (naming == Naming::unnamedWherePossible && replacement->openUnnamed()) || replacement->openHidden();
    if (! opened)
    {
        const auto why = errorText (errno);
        return fail ("cannot create a file in its folder " + parent.getFullPathName() + ": " + why
                     + (replacement->earlier ? "; the file is left as it was" : ""));
    }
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
    const auto procEntry = "/proc/self/fd/" + std::to_string (fd);
    if (::fstat (fd, &status) != 0 || ::access (procEntry.c_str(), F_OK) != 0)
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
    // Readable by the user alone while it is written; it gets its permissions when complete.
    newFileMode = newFileModeFromUmask();
    const auto prefix = hiddenNamePrefix (target);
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
        // Locked, and still named: a cleanup by another render may have taken the file between
        // its creation and the lock.
        struct stat status {};
        if (::flock (fd, LOCK_EX) == 0 && ::fstat (fd, &status) == 0 && status.st_nlink > 0)
        {
            hiddenName = std::move (name);
            return true;
        }
        ::close (std::exchange (fd, -1));
    }
    errno = EEXIST;
    return false;
}

std::unique_ptr<FileDescriptorOutputStream> FileReplacement::createStream() const
{
    return std::make_unique<FileDescriptorOutputStream> (fd);
}

void FileReplacement::keepEarlierOwnerAndMode() const
{
    if (! earlier)
    {
        ::fchmod (fd, newFileMode);
        return;
    }
    // The owner first: changing it may clear permission bits. Without the right to give the file
    // away, the group alone may still be kept.
    if (::fchown (fd, earlier->st_uid, earlier->st_gid) != 0)
        ::fchown (fd, (uid_t) -1, earlier->st_gid);
    ::fchmod (fd, earlier->st_mode & 0777);
}

bool FileReplacement::link()
{
    const auto procEntry = "/proc/self/fd/" + std::to_string (fd);
    const auto prefix = hiddenNamePrefix (target);
    for (int attempt = 0; attempt < maxNameAttempts; ++attempt)
    {
        auto name = prefix + randomHex();
        if (::linkat (AT_FDCWD, procEntry.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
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
    keepEarlierOwnerAndMode();
    if (::fsync (fd) != 0 || (isUnnamed() && ! link()) || ::renameat (folder, hiddenName.c_str(), folder, targetName.c_str()) != 0)
    {
        error = errorText (errno);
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
