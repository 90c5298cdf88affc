#pragma once

#include "FileAccessWatch.h"

#include <string>
#include <vector>

#include <sys/stat.h>

namespace tarvex
{
// A descriptor, closed with its holder.
class FileDescriptor
{
public:
    FileDescriptor() = default;
    explicit FileDescriptor (int descriptor) noexcept : fd (descriptor) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor (FileDescriptor&& other) noexcept : fd (other.release()) {}
    FileDescriptor& operator= (FileDescriptor&& other) noexcept;
    FileDescriptor (const FileDescriptor&) = delete;
    FileDescriptor& operator= (const FileDescriptor&) = delete;

    int get() const noexcept { return fd; }
    bool isOpen() const noexcept { return fd >= 0; }
    int release() noexcept;
    void reset (int descriptor = -1) noexcept;

private:
    int fd = -1;
};

using FileSystemPlaces = std::vector<FileAccessWatch::Place>;

// Finds what a path names as the kernel finds it, an absolute one from the root and any other from
// the working folder itself (whatever its name leads to by now), but one name at a time through
// descriptors (O_PATH), so that before each step the file system it touches is known and named on
// the thread's FileAccessWatch (see FileAccessWatch::Access): a share that stops answering is told
// from the file systems of every other file by where the walk sat, not by any text of its path.
// The place of each folder reached comes from the device its descriptor holds, asked without a
// word to a server (AT_STATX_DONT_SYNC: the device is the superblock's), and a step into a folder
// on which another file system is mounted is told apart before it is taken (the step stops there
// with EXDEV: RESOLVE_NO_XDEV): the crossing, which may revalidate the mounted root with its
// server, is timed on a place of its own (the mount on that folder of that file system), never on
// the folder's own file system, which would then seem stalled with every file under it. Without
// openat2 (kernels before 5.6, filters that refuse it) crossings count on the folder's file system.
//
// Every call the walk makes is timed on the thread's FileAccessWatch, each at the file system it
// last named, the steps' own and those between them (a status, a link's text), so that a share that
// stops answering holds up nothing untimed, whichever call waits on it. A name on the way that must
// be a folder is asked for as one, so that an automount point there is mounted, as a path's
// look-up mounts it.
//
// The path's text is walked as it is, never tidied: ".." is looked up in the folder the walk stands
// in (the kernel's parent of it, wherever a link led; the root's is the root), and a name on the
// way that is missing or no folder ends the walk there, whatever ".." follows it.
//
// Links are followed by their text (at most 40 on one path, as the kernel follows), under the
// kernel's rule for links in shared folders (fs.protected_symlinks), whatever the machine's
// setting: in a sticky folder anyone may write to (as /tmp), a link is followed only when the
// reader or the folder's owner owns it. Links of /proc (a process's open files) lead by the
// kernel's own means and are followed by the kernel; /proc is told by its device, the file system
// of no folder on the way being asked what it is. Needs no /proc otherwise.
//
// A walk given places to avoid stops before any access that would touch one, having touched
// nothing there, so that a file behind a stalled share costs only the steps before it.
class FilePathWalk
{
public:
    enum class Outcome
    {
        found,   // the name leads to something
        missing, // it does not, or may not be followed (the error says why)
        stopped  // before a place to avoid
    };

    FilePathWalk (const std::string& path, const FileSystemPlaces& avoid);

    Outcome getOutcome() const noexcept { return outcome; }
    int getError() const noexcept { return error; }

    // Found: the folder its last name is in (a path-only descriptor), that name, and whether the
    // name is a link the kernel follows (of /proc), which an opening of it must follow too.
    int getFolder() const noexcept { return folder.get(); }
    const std::string& getName() const noexcept { return name; }
    bool isNameFollowedByKernel() const noexcept { return nameFollowedByKernel; }

    // Found: what the name leads to, as the kernel holds it (its type, device and inode).
    const struct stat& getStatus() const noexcept { return status; }

    // Found: the file system it lies on; stopped: the one the walk did not touch.
    FileAccessWatch::Place getPlace() const noexcept { return place; }

    // The path as walked (each link's text in its place), for the test hooks.
    const std::string& getWalked() const noexcept { return walked; }

    static constexpr int maxLinks = 40;

private:
    struct Reached
    {
        FileDescriptor fd;
        FileAccessWatch::Place place = FileAccessWatch::unknownPlace;
        struct stat status {};
        std::string walked;
    };

    void walk (const std::string& path, const FileSystemPlaces& avoid);
    bool reach (Reached& reached, FileDescriptor fd, std::string walkedText);
    void find (FileDescriptor inFolder, const std::string& lastName, Reached& reached, bool followedByKernel);
    bool fail (int why);
    bool stop (FileAccessWatch::Place at);

    Outcome outcome = Outcome::missing;
    int error = 0;
    FileDescriptor folder;
    std::string name, walked;
    bool nameFollowedByKernel = false;
    struct stat status {};
    FileAccessWatch::Place place = FileAccessWatch::unknownPlace;
};
} // namespace tarvex
