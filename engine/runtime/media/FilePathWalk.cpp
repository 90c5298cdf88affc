#include "FilePathWalk.h"

#if ! JUCE_WINDOWS

#include "FileAccessHooks.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <linux/magic.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace tarvex
{
FileDescriptor& FileDescriptor::operator= (FileDescriptor&& other) noexcept
{
    reset (other.release());
    return *this;
}

int FileDescriptor::release() noexcept
{
    return std::exchange (fd, -1);
}

void FileDescriptor::reset (int descriptor) noexcept
{
    if (const auto old = std::exchange (fd, descriptor); old >= 0)
        ::close (old);
}

namespace
{
    using Place = FileAccessWatch::Place;

    // The names text is made of, last first, as a stack of what is still to walk. "" and "." name
    // the folder they are in and are left out, but for a text ending in "/" or "/.", whose last
    // name must be a folder: a "." there is looked up in it, as the kernel does.
    void pushNames (std::vector<std::string>& pending, const std::string& text)
    {
        if ((text.size() > 1 && text.back() == '/') || text.ends_with ("/."))
            pending.emplace_back (".");
        for (auto end = text.size(); end > 0;)
        {
            const auto slash = text.rfind ('/', end - 1);
            const auto begin = slash == std::string::npos ? 0 : slash + 1;
            if (auto name = text.substr (begin, end - begin); ! name.empty() && name != ".")
                pending.push_back (std::move (name));
            end = slash == std::string::npos ? 0 : slash;
        }
    }

    std::string joined (const std::string& folder, const std::string& name)
    {
        return folder + "/" + name;
    }

    // What a descriptor leads to, as the kernel holds it, without a word to any server: type,
    // permissions, owner, inode, and the device of its file system (the superblock's).
    bool statusOf (int fd, struct stat& status)
    {
        struct statx found {};
        if (::statx (fd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW | AT_STATX_DONT_SYNC, STATX_TYPE | STATX_MODE | STATX_UID | STATX_INO, &found)
            != 0)
            return false;
        status = {};
        status.st_mode = found.stx_mode;
        status.st_uid = found.stx_uid;
        status.st_ino = (ino_t) found.stx_ino;
        status.st_dev = ::makedev (found.stx_dev_major, found.stx_dev_minor);
        return true;
    }

    // A device's place: its number, one up (so never unknownPlace), the top bit clear.
    Place placeOfDevice (dev_t device)
    {
        return ((Place) device + 1) & ~(Place (1) << 63);
    }

    // The place of a crossing into what is mounted on a folder's name: the folder (its place and
    // inode) and the name, hashed (FNV-1a), the top bit set, so that it is no device's.
    Place placeOfCrossing (Place folderPlace, ino_t folderInode, const std::string& name)
    {
        juce::uint64 hash = 0xcbf29ce484222325ull;
        const auto mix = [&hash] (const void* data, size_t size)
        {
            for (size_t i = 0; i < size; ++i)
                hash = (hash ^ static_cast<const unsigned char*> (data)[i]) * 0x100000001b3ull;
        };
        const auto inode = (juce::uint64) folderInode;
        mix (&folderPlace, sizeof folderPlace);
        mix (&inode, sizeof inode);
        mix (name.data(), name.size());
        return hash | (Place (1) << 63);
    }

    std::atomic<bool> noOpenat2 { false };

    // The name in the folder, opened as a path only and not followed should it be a link; -1 with
    // errno EXDEV, having touched nothing of it, when something is mounted on it (crossesMount)
    // and crossing was not asked for.
    int openOne (int folder, const char* name, int flags, bool crossing, bool& crossesMount)
    {
        crossesMount = false;
        flags |= O_PATH | O_NOFOLLOW | O_CLOEXEC;
        if (! crossing && ! noOpenat2.load (std::memory_order_relaxed))
        {
            open_how how {};
            how.flags = (juce::uint64) flags;
            how.resolve = RESOLVE_NO_XDEV;
            const auto fd = (int) ::syscall (SYS_openat2, folder, name, &how, sizeof how);
            if (fd >= 0 || (errno != ENOSYS && errno != EPERM))
            {
                crossesMount = fd < 0 && errno == EXDEV;
                return fd;
            }
            if (errno == ENOSYS)
                noOpenat2.store (true, std::memory_order_relaxed);
        }
        return ::openat (folder, name, flags);
    }

    // As openOne, but a name on the way that must be a folder (or a link to one) is asked for as a
    // folder, so that an automount point there is mounted as a path's look-up mounts it: the kernel
    // mounts one only for a look-up that opens, creates, asks for a folder or passes through it.
    // Should it be no folder, it is opened as what it is (a link, to be followed).
    int openWithin (int folder, const char* name, bool mustBeFolder, bool crossing, bool& crossesMount)
    {
        if (mustBeFolder)
        {
            const auto fd = openOne (folder, name, O_DIRECTORY, crossing, crossesMount);
            if (fd >= 0 || errno != ENOTDIR)
                return fd;
        }
        return openOne (folder, name, 0, crossing, crossesMount);
    }

    // The kernel's rule for links in shared folders: in a sticky folder that anyone may write to, a
    // link is followed only when the reader or the folder's owner owns it.
    bool mayFollow (const struct stat& linkFolder, const struct stat& link)
    {
        const auto shared = (linkFolder.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
        return ! shared || link.st_uid == ::geteuid() || link.st_uid == linkFolder.st_uid;
    }

    // The device of the kernel's /proc, whose links lead by the kernel's own means; none where
    // /proc is missing or not the kernel's (a sandbox's empty tmpfs). Asked of /proc itself, once
    // for the process, so that no folder with a link in it is asked what file system it is: a
    // network or FUSE share asks its server, which may have gone.
    std::optional<dev_t> procDevice()
    {
        static const auto device = []() -> std::optional<dev_t>
        {
            const FileDescriptor proc (::open ("/proc", O_PATH | O_DIRECTORY | O_CLOEXEC));
            struct statfs system {};
            struct stat status {};
            if (! proc.isOpen() || ::fstatfs (proc.get(), &system) != 0 || system.f_type != PROC_SUPER_MAGIC || ! statusOf (proc.get(), status))
                return std::nullopt;
            return status.st_dev;
        }();
        return device;
    }

    bool isOnProc (const struct stat& folder)
    {
        const auto proc = procDevice();
        return proc.has_value() && folder.st_dev == *proc;
    }

    // The place a test's hook puts a walked path on; otherwise the one given.
    Place placeForTests (const std::string& walked, Place otherwise)
    {
        if (! FileAccessHooks::areSet())
            return otherwise;
        const auto place = FileAccessHooks::placeOf (FileAccessHooks::fileOf (walked));
        return place != FileAccessWatch::unknownPlace ? place : otherwise;
    }
} // namespace

FilePathWalk::FilePathWalk (const std::string& path, const FileSystemPlaces& avoid)
{
    walk (path, avoid);
}

bool FilePathWalk::fail (int why)
{
    outcome = Outcome::missing;
    error = why;
    return false;
}

void FilePathWalk::find (FileDescriptor inFolder, const std::string& lastName, Reached& reached, bool followedByKernel)
{
    folder = std::move (inFolder);
    name = lastName;
    nameFollowedByKernel = followedByKernel;
    status = reached.status;
    place = reached.place;
    walked = std::move (reached.walked);
    outcome = Outcome::found;
}

bool FilePathWalk::stop (FileAccessWatch::Place at)
{
    outcome = Outcome::stopped;
    place = at;
    return false;
}

bool FilePathWalk::reach (Reached& reached, FileDescriptor fd, std::string walkedText)
{
    if (! statusOf (fd.get(), reached.status))
        return fail (errno);
    reached.fd = std::move (fd);
    reached.walked = std::move (walkedText);
    reached.place = placeForTests (reached.walked, placeOfDevice (reached.status.st_dev));
    return true;
}

void FilePathWalk::walk (const std::string& path, const FileSystemPlaces& avoid)
{
    if (path.empty())
        return (void) fail (ENOENT);
    if (path.size() >= PATH_MAX)
        return (void) fail (ENAMETOOLONG); // as the kernel takes no longer name

    // Every call on the way is timed, the steps' own and what comes between them (a status, a
    // link's text), each at the file system the walk last named.
    using Step = FileAccessWatch::Step;
    const FileAccessWatch::Access walking (FileAccessWatch::unknownPlace, Step::find);

    const auto avoided = [&avoid] (Place at)
    { return at != FileAccessWatch::unknownPlace && std::find (avoid.begin(), avoid.end(), at) != avoid.end(); };

    // The root, or the working folder itself; neither asks a server anything.
    Reached current;
    const auto start = [this, &current] (bool fromRoot)
    {
        FileDescriptor fd;
        {
            const FileAccessWatch::Access opening (FileAccessWatch::unknownPlace, Step::find);
            fd.reset (fromRoot ? ::open ("/", O_PATH | O_DIRECTORY | O_CLOEXEC) : ::open (".", O_PATH | O_DIRECTORY | O_CLOEXEC));
        }
        return fd.isOpen() ? reach (current, std::move (fd), fromRoot ? "" : ".") : fail (errno);
    };

    if (! start (path.front() == '/'))
        return;

    std::vector<std::string> pending;
    pushNames (pending, path);
    if (pending.empty())
        return (void) fail (EISDIR); // the root or the working folder itself

    int links = 0;
    while (! pending.empty())
    {
        const auto next = std::move (pending.back());
        pending.pop_back();
        const bool last = pending.empty();
        auto nextWalked = joined (current.walked, next);

        // A name is looked up in its folder's file system; the last one, the file's own, is looked
        // up as the file is opened.
        const auto stepPlace = last ? placeForTests (nextWalked, current.place) : current.place;
        if (avoided (stepPlace))
            return (void) stop (stepPlace);

        FileDescriptor found;
        bool crossesMount = false;
        {
            const FileAccessWatch::Access looking (stepPlace, Step::find);
            if (last && FileAccessHooks::areSet())
                FileAccessHooks::accessing (FileAccessHooks::fileOf (nextWalked), FileAccess::open);
            found.reset (openWithin (current.fd.get(), next.c_str(), ! last, false, crossesMount));
        }
        if (crossesMount)
        {
            const auto mount = placeOfCrossing (current.place, current.status.st_ino, next);
            if (avoided (mount))
                return (void) stop (mount);
            const FileAccessWatch::Access crossing (mount, Step::find);
            found.reset (openWithin (current.fd.get(), next.c_str(), ! last, true, crossesMount));
        }
        if (! found.isOpen())
            return (void) fail (errno);

        Reached reached;
        if (! reach (reached, std::move (found), nextWalked))
            return;

        if (S_ISLNK (reached.status.st_mode))
        {
            if (++links > maxLinks)
                return (void) fail (ELOOP);
            if (! mayFollow (current.status, reached.status))
                return (void) fail (EACCES);

            if (isOnProc (current.status))
            {
                // /proc's links lead to open files and folders by the kernel's own means, not by
                // their text (a process's open files, its working folder, its root).
                FileDescriptor target;
                {
                    const FileAccessWatch::Access following (current.place, Step::find);
                    target.reset (::openat (current.fd.get(), next.c_str(), O_PATH | O_CLOEXEC));
                }
                if (! target.isOpen())
                    return (void) fail (errno);
                if (! reach (reached, std::move (target), nextWalked))
                    return;
                if (last)
                    return find (std::move (current.fd), next, reached, true);
                current = std::move (reached);
                continue;
            }

            char text[PATH_MAX];
            ssize_t length = 0;
            {
                const FileAccessWatch::Access readingLink (current.place, Step::find);
                length = ::readlinkat (reached.fd.get(), "", text, sizeof (text));
            }
            if (length <= 0 || (size_t) length >= sizeof (text))
                return (void) fail (length == 0 ? ENOENT : length < 0 ? errno : ENAMETOOLONG);

            const std::string linkText (text, (size_t) length);
            if (linkText.front() == '/' && ! start (true))
                return;
            pushNames (pending, linkText);
            continue;
        }

        if (last)
            return find (std::move (current.fd), next, reached, false);
        current = std::move (reached);
    }

    // A link's text that names no further name (as "/"): the folder reached.
    fail (EISDIR);
}
} // namespace tarvex

#endif
