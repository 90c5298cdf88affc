// quorvane_hung_fs: a read-only file system whose file reads stop being answered, as a network
// share does whose server has gone (a dead NFS, SMB or sshfs server): names are found, files open,
// and a read of a given byte never returns. Or, with --slow, one whose reads all return, each
// after a while, as a share over a slow or busy link. For tests and measurements of what the
// engine does with such files.
//
//   quorvane_hung_fs <mount point> <folder> [bytes answered] [--gone | --drops] [--slow <min ms>-<max ms>]
//                    [--writable [--no-links] [--journal-data]] [--tree] [--goes-at <request> | --holds <request>]
//
// Mounts over <mount point> the regular files of <folder> (not its sub-folders), read-only. The
// file's bytes before [bytes answered] (default 0: none; with --slow, --tree or --goes-at, all)
// are read as they are; a read of any later byte never returns. By default the server keeps taking requests and leaves
// such reads unanswered, as a server that hangs in its read handler does: the kernel then lets
// nothing end a thread in such a read, not even SIGKILL, and a process holding one cannot finish
// exiting. With --gone the server takes no request at all once the answered bytes have been read
// (once a file is open, with none), as a server that has gone away: every later request on the
// mount waits, as on a hard-mounted NFS share, but a fatal signal (the process exiting) ends those
// waits.
//
// With --drops the share has dropped instead, as one whose link has gone down: a read of a byte
// past [bytes answered] fails (EIO), until SIGUSR1 brings the share back; from then on every read is
// answered, and it prints "back".
//
// With --slow each read is answered after a delay between the two figures (spread evenly, in an
// order that is the same from run to run; reads made side by side wait side by side, not one
// behind the other), and the kernel keeps what was read in its page cache
// and reads ahead, as it does for a network share; without it every read of a file reaches the
// server.
//
// Before it says it is mounted, it has the kernel stop sending the requests that closing a file
// sends (FLUSH): the kernel waits for the answer to those whatever signal comes, so that, once the
// server is gone, a process that had the file open could never finish exiting. (A read-only file
// on a hard-mounted NFS share sends nothing when closed either.)
//
// With --writable it is a share that also takes new files, as one the user writes to: files are made,
// written, renamed and removed in <folder>, as the user that asks, and every file and the folder
// show their own permissions and owners (which the kernel holds users to); no link and no file
// without a name (O_TMPFILE) can be made. Any user may reach it. With --no-links it reports no
// links (st_nlink 0) for its folder and every file, as some FUSE servers and network file systems do.
// With --journal-data its folder has data journalling (chattr +j) and gives it to every new file,
// and no process may take it off, as ext4 does for one without CAP_SYS_RESOURCE: the files it had
// before have no flags.
//
// With --tree it serves the whole of <folder> as it is, read-only: its sub-folders, and its links as
// links (their text read from the server, which the kernel does not keep), so that a path to a
// file may lead through folders and links of the share.
//
// With --goes-at <request> (lookup, getattr, readlink, statfs, open or read) the server goes at the
// first request of that kind for a name of the folder, which it leaves unanswered; with getattr it
// lets the kernel keep no attributes, so that every look at a file's status asks for them. SIGUSR2
// makes it go at once, once it has answered what it was asked: names looked up before then are
// found by the kernel alone for an hour, as a share whose server went after they were looked up.
//
// With --holds <request> (the same kinds) it is a share that answers slowly for a while: from
// SIGUSR1 on (it prints "holding") it holds every request of that kind for a name of the folder,
// unanswered (printing "held" at the first), until the next SIGUSR1 answers those and every later
// one (it prints "answered"), as a share that is slow to answer a look-up, then answers it.
//
// Prints "mounted" once the mount is in place, and "gone" when it takes no more requests. On SIGTERM, SIGINT or SIGHUP it unmounts and exits;
// the requests left unanswered then fail, so that the threads in them return. Speaks the kernel's
// FUSE protocol itself (no library); mounting needs CAP_SYS_ADMIN and /dev/fuse, and it exits with
// 2 when it cannot mount.

#include <linux/fs.h>
#include <linux/fuse.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <set>
#include <string>
#include <ctime>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
volatile std::sig_atomic_t stopRequested = 0, backRequested = 0, goRequested = 0;

// A file of the server's own, opened once to stop the requests closing sends.
constexpr const char* probeName = ".flush-probe";

extern "C" void onSignal (int)
{
    stopRequested = 1;
}

extern "C" void onBack (int)
{
    backRequested = backRequested + 1; // counted, for --holds
}

extern "C" void onGo (int)
{
    goRequested = 1;
}

struct Node
{
    std::string path;
    struct stat info {};
};

class HungFileSystem
{
public:
    struct Delays
    {
        unsigned minMs = 0, maxMs = 0;
    };

    struct Writing
    {
        bool writable = false;    // takes new files (--writable)
        bool noLinks = false;     // reports no links (--no-links)
        bool journalData = false; // gives new files chattr +j, for good (--journal-data)
    };

    struct Serving
    {
        bool tree = false;        // sub-folders and links as they are (--tree)
        std::uint32_t goesAt = 0; // the request it goes at (--goes-at), 0 for none
        std::uint32_t holds = 0;  // the request it holds for a while (--holds), 0 for none
    };

    HungFileSystem (int device, std::string folderPath, std::uint64_t answered, bool goes, bool dropsOnce, Delays readDelays, Writing writingMode,
                    Serving servingMode)
        : fd (device), folder (std::move (folderPath)), bytesAnswered (answered), goesAway (goes), drops (dropsOnce), delays (readDelays),
          writing (writingMode), serving (servingMode)
    {
    }

    // Serves requests until a stop is asked for or the kernel ends the connection.
    void serve()
    {
        std::vector<char> buffer (FUSE_MIN_READ_BUFFER + (1 << 20));

        while (stopRequested == 0)
        {
            // The stop signals are blocked but while waiting here, so that none comes unseen
            // between the look at the request and the wait.
            sigset_t unblocked;
            sigemptyset (&unblocked);
            if (gone)
            {
                ::sigsuspend (&unblocked);
                continue;
            }

            pollfd waiting { fd, POLLIN, 0 };
            if (::ppoll (&waiting, 1, nullptr, &unblocked) < 0)
            {
                // A signal, delivered here only, before any request that came after it is read.
                if (goRequested != 0)
                {
                    goAway();
                    continue;
                }
                if (serving.holds != 0)
                {
                    holdOrAnswer();
                    continue;
                }
                if (backRequested != 0 && ! back)
                {
                    back = true;
                    std::printf ("back\n");
                    std::fflush (stdout);
                }
                continue;
            }

            const auto got = ::read (fd, buffer.data(), buffer.size());
            if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == ENOENT))
                continue;
            if (got < (ssize_t) sizeof (fuse_in_header))
                return; // unmounted

            const auto& header = *reinterpret_cast<const fuse_in_header*> (buffer.data());
            handle (header, buffer.data() + sizeof (fuse_in_header));
        }
    }

private:
    void goAway()
    {
        gone = true;
        std::printf ("gone\n");
        std::fflush (stdout);
    }

    // With --holds: the first SIGUSR1 starts holding, the second answers what was held.
    void holdOrAnswer()
    {
        if (backRequested >= 1 && ! holding && ! answeredHeld)
        {
            holding = true;
            std::printf ("holding\n");
            std::fflush (stdout);
        }
        if (backRequested >= 2 && holding)
        {
            holding = false;
            answeredHeld = true;
            for (const auto& [header, body] : held)
                respond (header, body.data());
            held.clear();
            std::printf ("answered\n");
            std::fflush (stdout);
        }
    }

    // The delay of the next read (none without --slow): the range walked in steps of a
    // golden-ratio share, so that short and long delays alternate and the whole range comes up.
    unsigned nextReadDelayMs()
    {
        if (delays.maxMs == 0)
            return 0;
        readPhase += 0.6180339887498949;
        readPhase -= (double) (long) readPhase;
        return delays.minMs + (unsigned) (readPhase * (double) (delays.maxMs - delays.minMs));
    }

    // Answers a read with the file's bytes from offset to end (fewer at its end), once its delay
    // has passed. A slow share's reads wait side by side, each on a thread of its own, as requests
    // to a server over a slow link do, rather than one behind the other.
    void answerRead (const fuse_in_header& in, std::uint64_t offset, std::uint64_t end)
    {
        const auto found = nodes.find (in.nodeid);
        auto answer = [device = fd, unique = in.unique, path = found != nodes.end() ? found->second.path : std::string(), offset, end,
                       ms = nextReadDelayMs()]
        {
            timespec delay { (time_t) (ms / 1000), (long) (ms % 1000) * 1000000L };
            while (ms > 0 && ::nanosleep (&delay, &delay) != 0 && errno == EINTR)
            {
            }
            const int file = path.empty() ? -1 : ::open (path.c_str(), O_RDONLY | O_CLOEXEC);
            std::vector<char> data (end - offset);
            const auto got = file >= 0 ? ::pread (file, data.data(), data.size(), (off_t) offset) : -1;
            if (file >= 0)
                ::close (file);
            if (got < 0)
                replyTo (device, unique, EIO);
            else
                replyTo (device, unique, 0, data.data(), (size_t) got);
        };

        if (delays.maxMs == 0)
            answer();
        else
            std::thread (std::move (answer)).detach(); // the stop signals stay blocked on it
    }

    void reply (const fuse_in_header& in, int error, const void* data = nullptr, size_t size = 0)
    {
        replyTo (fd, in.unique, error, data, size);
    }

    // One write a message: the kernel takes each whole, from any thread.
    static void replyTo (int device, std::uint64_t unique, int error, const void* data = nullptr, size_t size = 0)
    {
        fuse_out_header out {};
        out.len = (std::uint32_t) (sizeof out + size);
        out.error = -error;
        out.unique = unique;
        std::vector<char> bytes (sizeof out + size);
        std::memcpy (bytes.data(), &out, sizeof out);
        if (size > 0)
            std::memcpy (bytes.data() + sizeof out, data, size);
        (void) ! ::write (device, bytes.data(), bytes.size());
    }

    void fillAttributes (fuse_attr& attr, std::uint64_t ino, const struct stat& info) const
    {
        attr = {};
        attr.ino = ino;
        attr.size = (std::uint64_t) info.st_size;
        attr.blocks = (std::uint64_t) info.st_blocks;
        attr.mode = info.st_mode;
        attr.nlink = 1;
        attr.blksize = 4096;
        attr.mtime = attr.ctime = attr.atime = (std::uint64_t) info.st_mtime;
        if (writing.writable)
        {
            attr.uid = info.st_uid;
            attr.gid = info.st_gid;
            attr.nlink = (std::uint32_t) info.st_nlink;
        }
        if (writing.noLinks)
            attr.nlink = 0;
    }

    // The path of a node: the folder's, or that of a file, folder or link in it.
    std::string pathOf (std::uint64_t nodeId) const
    {
        if (nodeId == FUSE_ROOT_ID)
            return folder;
        const auto found = nodes.find (nodeId);
        return found != nodes.end() ? found->second.path : std::string();
    }

    bool attributesOf (std::uint64_t nodeId, fuse_attr& attr)
    {
        if (writing.writable && nodeId != probeId)
        {
            // As the folder and its files are now: what is written changes them.
            struct stat info {};
            const auto path = pathOf (nodeId);
            if (path.empty() || ::lstat (path.c_str(), &info) != 0)
                return false;
            fillAttributes (attr, nodeId, info);
            return true;
        }
        if (nodeId == probeId)
        {
            struct stat probe {};
            probe.st_mode = S_IFREG | 0444;
            fillAttributes (attr, nodeId, probe);
            return true;
        }
        if (nodeId == FUSE_ROOT_ID)
        {
            struct stat root {};
            root.st_mode = S_IFDIR | 0755;
            fillAttributes (attr, nodeId, root);
            attr.nlink = writing.noLinks ? 0 : 2;
            return true;
        }
        const auto found = nodes.find (nodeId);
        if (found == nodes.end())
            return false;
        fillAttributes (attr, nodeId, found->second.info);
        return true;
    }

    // A file of the folder (or with --tree anything in it), known by its path in the folder from now on.
    void replyEntry (const fuse_in_header& in, const std::string& name, const struct stat& info, const fuse_open_out* opened = nullptr)
    {
        auto& id = ids[name];
        if (id == 0)
            id = nextId++;
        nodes[id] = { folder + "/" + name, info };
        struct
        {
            fuse_entry_out entry;
            fuse_open_out open;
        } out {};
        out.entry.nodeid = id;
        // No looking again while the server is gone; a writable share's files change.
        out.entry.entry_valid = out.entry.attr_valid = writing.writable ? 0 : 3600;
        if (serving.goesAt == FUSE_GETATTR)
            out.entry.attr_valid = 0;
        fillAttributes (out.entry.attr, id, info);
        if (opened != nullptr)
            out.open = *opened;
        reply (in, 0, &out, opened != nullptr ? sizeof out : sizeof out.entry);
    }

    // The requests only a writable share answers; false for any other.
    bool handleWriting (const fuse_in_header& in, const char* body)
    {
        const auto answer = [this, &in] (bool done) { reply (in, done ? 0 : errno); };
        if (in.nodeid == probeId)
            return false;
        switch (in.opcode)
        {
            case FUSE_CREATE:
            {
                const auto& create = *reinterpret_cast<const fuse_create_in*> (body);
                const std::string name (body + sizeof create);
                const auto path = folder + "/" + name;
                const int file = ::open (path.c_str(), O_CREAT | O_RDWR | O_CLOEXEC | O_NOFOLLOW | (int) (create.flags & (O_EXCL | O_TRUNC)),
                                         create.mode & 07777 & ~create.umask);
                struct stat info {};
                if (file < 0 || ::fchown (file, in.uid, in.gid) != 0 || ::fstat (file, &info) != 0)
                {
                    const auto error = errno;
                    if (file >= 0)
                        ::close (file);
                    reply (in, error);
                    return true;
                }
                openFiles.insert (file);
                fuse_open_out opened {};
                opened.fh = (std::uint64_t) file;
                opened.open_flags = FOPEN_DIRECT_IO;
                replyEntry (in, name, info, &opened);
                fileFlags[path] = writing.journalData ? FS_JOURNAL_DATA_FL : 0;
                return true;
            }
            case FUSE_OPEN:
            {
                const auto& open = *reinterpret_cast<const fuse_open_in*> (body);
                const auto path = pathOf (in.nodeid);
                const int file = path.empty() ? -1 : ::open (path.c_str(), (int) (open.flags & (O_ACCMODE | O_TRUNC | O_APPEND)) | O_CLOEXEC | O_NOFOLLOW);
                if (file < 0)
                {
                    reply (in, path.empty() ? ENOENT : errno);
                    return true;
                }
                openFiles.insert (file);
                fuse_open_out opened {};
                opened.fh = (std::uint64_t) file;
                opened.open_flags = FOPEN_DIRECT_IO;
                reply (in, 0, &opened, sizeof opened);
                return true;
            }
            case FUSE_READ:
            {
                const auto& read = *reinterpret_cast<const fuse_read_in*> (body);
                std::vector<char> data (read.size);
                const auto got = ::pread ((int) read.fh, data.data(), data.size(), (off_t) read.offset);
                if (got < 0)
                    reply (in, errno);
                else
                    reply (in, 0, data.data(), (size_t) got);
                return true;
            }
            case FUSE_WRITE:
            {
                const auto& write = *reinterpret_cast<const fuse_write_in*> (body);
                const auto written = ::pwrite ((int) write.fh, body + sizeof write, write.size, (off_t) write.offset);
                fuse_write_out out {};
                out.size = (std::uint32_t) written;
                if (written < 0)
                    reply (in, errno);
                else
                    reply (in, 0, &out, sizeof out);
                return true;
            }
            case FUSE_SETATTR:
            {
                const auto& set = *reinterpret_cast<const fuse_setattr_in*> (body);
                const auto path = pathOf (in.nodeid);
                auto done = ! path.empty();
                if (done && (set.valid & FATTR_MODE) != 0)
                    done = ::chmod (path.c_str(), set.mode & 07777) == 0;
                if (done && (set.valid & (FATTR_UID | FATTR_GID)) != 0)
                    done = ::lchown (path.c_str(), (set.valid & FATTR_UID) != 0 ? set.uid : (uid_t) -1, (set.valid & FATTR_GID) != 0 ? set.gid : (gid_t) -1) == 0;
                if (done && (set.valid & FATTR_SIZE) != 0)
                    done = ::truncate (path.c_str(), (off_t) set.size) == 0;
                fuse_attr_out out {};
                if (done && ! attributesOf (in.nodeid, out.attr))
                    done = false;
                if (! done)
                    reply (in, path.empty() ? ENOENT : errno);
                else
                    reply (in, 0, &out, sizeof out);
                return true;
            }
            case FUSE_RENAME:
            case FUSE_RENAME2:
            {
                const auto size = in.opcode == FUSE_RENAME ? sizeof (fuse_rename_in) : sizeof (fuse_rename2_in);
                const auto flags = in.opcode == FUSE_RENAME ? 0u : reinterpret_cast<const fuse_rename2_in*> (body)->flags;
                const std::string from (body + size);
                const std::string to (body + size + from.size() + 1);
                if (in.nodeid != FUSE_ROOT_ID || reinterpret_cast<const fuse_rename_in*> (body)->newdir != FUSE_ROOT_ID)
                {
                    reply (in, EXDEV);
                    return true;
                }
                const auto done = ::renameat2 (AT_FDCWD, (folder + "/" + from).c_str(), AT_FDCWD, (folder + "/" + to).c_str(), flags) == 0;
                if (done && (flags & RENAME_EXCHANGE) == 0)
                {
                    fileFlags[folder + "/" + to] = fileFlags[folder + "/" + from];
                    fileFlags.erase (folder + "/" + from);
                    ids.erase (to);
                    if (const auto moved = ids.find (from); moved != ids.end())
                    {
                        nodes[moved->second].path = folder + "/" + to;
                        ids[to] = moved->second;
                        ids.erase (moved);
                    }
                }
                answer (done);
                return true;
            }
            case FUSE_UNLINK:
            {
                const std::string name (body);
                const auto done = ::unlink ((folder + "/" + name).c_str()) == 0;
                if (done)
                {
                    ids.erase (name);
                    fileFlags.erase (folder + "/" + name);
                }
                answer (done);
                return true;
            }
            case FUSE_IOCTL:
            {
                // Only the flags that chattr sets, and only where they are kept. The kernel asks for
                // the extended ones first when it sets flags: none of them are kept.
                const auto& request = *reinterpret_cast<const fuse_ioctl_in*> (body);
                if (! writing.journalData)
                    return false;
                if (request.cmd == (std::uint32_t) FS_IOC_FSGETXATTR)
                {
                    struct
                    {
                        fuse_ioctl_out header;
                        fsxattr attributes;
                    } out {};
                    reply (in, 0, &out, sizeof out);
                    return true;
                }
                if (request.cmd != (std::uint32_t) FS_IOC_GETFLAGS && request.cmd != (std::uint32_t) FS_IOC_SETFLAGS)
                    return false;
                const auto path = pathOf (in.nodeid);
                auto& flags = fileFlags[path];
                if (path == folder)
                    flags |= FS_JOURNAL_DATA_FL;
                struct
                {
                    fuse_ioctl_out header;
                    int flags;
                } out {};
                if (request.cmd == (std::uint32_t) FS_IOC_GETFLAGS)
                {
                    out.flags = flags;
                    reply (in, 0, &out, sizeof out);
                    return true;
                }
                int wanted = 0;
                std::memcpy (&wanted, body + sizeof request, sizeof wanted);
                if (((wanted ^ flags) & FS_JOURNAL_DATA_FL) != 0)
                {
                    reply (in, EPERM);
                    return true;
                }
                flags = wanted;
                reply (in, 0, &out.header, sizeof out.header);
                return true;
            }
            case FUSE_RELEASE:
            {
                if (const auto file = (int) reinterpret_cast<const fuse_release_in*> (body)->fh; openFiles.erase (file) != 0)
                    ::close (file);
                reply (in, 0);
                return true;
            }
            case FUSE_FSYNC:
            {
                answer (::fsync ((int) reinterpret_cast<const fuse_fsync_in*> (body)->fh) == 0);
                return true;
            }
            case FUSE_FSYNCDIR:
                reply (in, 0);
                return true;
            default:
                return false;
        }
    }

    // Whether the request is of the given kind for a name of the folder (not the server's own
    // file, nor the folder itself).
    bool isForAName (std::uint32_t kind, const fuse_in_header& in, const char* body) const
    {
        if (kind == 0 || in.opcode != kind || in.nodeid == probeId)
            return false;
        if (in.opcode == FUSE_LOOKUP)
            return ! (in.nodeid == FUSE_ROOT_ID && std::string (body) == probeName);
        return in.nodeid != FUSE_ROOT_ID || in.opcode == FUSE_STATFS;
    }

    // With --tree: what a name of a served folder is, as it lies in <folder>; false for a name that
    // is not there, or neither file, folder nor link.
    bool lookUpInTree (const fuse_in_header& in, const std::string& name, std::string& relative, struct stat& info) const
    {
        const auto parent = in.nodeid == FUSE_ROOT_ID ? std::string() : [this, &in]
        {
            const auto found = nodes.find (in.nodeid);
            return found != nodes.end() && S_ISDIR (found->second.info.st_mode) ? found->second.path.substr (folder.size() + 1) : std::string ("/");
        }();
        if (parent == "/" || name.find ('/') != std::string::npos || name == "." || name == "..")
            return false;
        relative = parent.empty() ? name : parent + "/" + name;
        if (::lstat ((folder + "/" + relative).c_str(), &info) != 0)
            return false;
        if (S_ISREG (info.st_mode))
            info.st_mode = S_IFREG | 0444;
        else if (S_ISDIR (info.st_mode))
            info.st_mode = S_IFDIR | 0555;
        else if (S_ISLNK (info.st_mode))
            info.st_mode = S_IFLNK | 0777;
        else
            return false;
        return true;
    }

    void handle (const fuse_in_header& in, const char* body)
    {
        if (isForAName (serving.goesAt, in, body))
        {
            goAway();
            return; // never answered
        }

        if (holding && isForAName (serving.holds, in, body))
        {
            if (held.empty())
            {
                std::printf ("held\n");
                std::fflush (stdout);
            }
            held.emplace_back (in, std::string (body, in.len - sizeof in));
            return; // answered later
        }

        respond (in, body);
    }

    void respond (const fuse_in_header& in, const char* body)
    {
        if (writing.writable && handleWriting (in, body))
            return;

        switch (in.opcode)
        {
            case FUSE_INIT:
            {
                const auto& init = *reinterpret_cast<const fuse_init_in*> (body);
                fuse_init_out out {};
                out.major = FUSE_KERNEL_VERSION;
                out.minor = std::min<std::uint32_t> (init.minor, FUSE_KERNEL_MINOR_VERSION);
                out.max_readahead = init.max_readahead;
                out.max_background = 16;
                out.congestion_threshold = 12;
                out.max_write = 1 << 20;
                out.time_gran = 1;
                reply (in, 0, &out, sizeof out);
                return;
            }
            case FUSE_LOOKUP:
            {
                const std::string name (body);
                if (in.nodeid == FUSE_ROOT_ID && name == probeName)
                {
                    fuse_entry_out out {};
                    out.nodeid = probeId;
                    attributesOf (probeId, out.attr);
                    reply (in, 0, &out, sizeof out);
                    return;
                }

                struct stat info {};
                if (serving.tree)
                {
                    std::string relative;
                    if (lookUpInTree (in, name, relative, info))
                        replyEntry (in, relative, info);
                    else
                        reply (in, ENOENT);
                    return;
                }

                const auto path = folder + "/" + name;
                if (in.nodeid != FUSE_ROOT_ID || name.find ('/') != std::string::npos || ::stat (path.c_str(), &info) != 0
                    || ! S_ISREG (info.st_mode))
                {
                    reply (in, ENOENT);
                    return;
                }
                if (! writing.writable)
                    info.st_mode = S_IFREG | 0444;
                replyEntry (in, name, info);
                return;
            }
            case FUSE_GETATTR:
            {
                fuse_attr_out out {};
                out.attr_valid = 3600;
                if (! attributesOf (in.nodeid, out.attr))
                    reply (in, ENOENT);
                else
                    reply (in, 0, &out, sizeof out);
                return;
            }
            case FUSE_OPEN:
            {
                // Every read comes here, none from the page cache; a slow share's are cached.
                fuse_open_out out {};
                out.open_flags = delays.maxMs > 0 ? FOPEN_KEEP_CACHE : FOPEN_DIRECT_IO;
                if (in.nodeid == probeId)
                {
                    reply (in, 0, &out, sizeof out);
                    return;
                }
                reply (in, nodes.count (in.nodeid) != 0 ? 0 : ENOENT, &out, sizeof out);
                if (goesAway && bytesAnswered == 0)
                    goAway();
                return;
            }
            case FUSE_READ:
            {
                const auto& read = *reinterpret_cast<const fuse_read_in*> (body);
                if (drops)
                {
                    if (backRequested == 0 && read.offset + read.size > bytesAnswered)
                        reply (in, EIO);
                    else
                        answerRead (in, read.offset, read.offset + read.size);
                    return;
                }

                if (read.offset >= bytesAnswered)
                    return; // never answered

                // Gone, the server answers up to the last byte it serves and takes nothing more.
                const auto end = std::min<std::uint64_t> (read.offset + read.size, bytesAnswered);
                if (read.offset + read.size > bytesAnswered && ! goesAway)
                    return; // never answered
                answerRead (in, read.offset, end);
                if (goesAway && end == bytesAnswered)
                    goAway();
                return;
            }
            case FUSE_OPENDIR:
            {
                fuse_open_out out {};
                reply (in, 0, &out, sizeof out);
                return;
            }
            case FUSE_READLINK:
            {
                char text[PATH_MAX];
                const auto path = pathOf (in.nodeid);
                const auto length = path.empty() ? -1 : ::readlink (path.c_str(), text, sizeof text);
                if (length < 0)
                    reply (in, path.empty() ? ENOENT : errno);
                else
                    reply (in, 0, text, (size_t) length);
                return;
            }
            case FUSE_READDIR:
            {
                reply (in, 0); // nothing listed: names are found by lookup
                return;
            }
            case FUSE_FLUSH:
            {
                // Not implemented, the kernel takes it, and sends no more.
                reply (in, ENOSYS);
                if (! ready)
                {
                    ready = true;
                    std::printf ("mounted\n");
                    std::fflush (stdout);
                }
                return;
            }
            case FUSE_ACCESS:
            case FUSE_RELEASE:
            case FUSE_RELEASEDIR:
                reply (in, 0);
                return;
            case FUSE_STATFS:
            {
                fuse_kstatfs out {};
                out.bsize = out.frsize = 4096;
                out.namelen = 255;
                reply (in, 0, &out, sizeof out);
                return;
            }
            case FUSE_FORGET:
            case FUSE_BATCH_FORGET:
            case FUSE_INTERRUPT: // a dead server answers nothing, interruptions included
                return;
            case FUSE_DESTROY:
                stopRequested = 1;
                return;
            default:
                reply (in, ENOSYS);
                return;
        }
    }

    const int fd;
    const std::string folder;
    const std::uint64_t bytesAnswered;
    const bool goesAway;
    const bool drops;
    const Delays delays;
    const Writing writing;
    const Serving serving;
    double readPhase = 0.0;
    bool gone = false, ready = false, back = false;
    bool holding = false, answeredHeld = false;
    std::vector<std::pair<fuse_in_header, std::string>> held; // requests held, with their bodies
    static constexpr std::uint64_t probeId = FUSE_ROOT_ID + 1;
    std::map<std::string, std::uint64_t> ids; // by path in the folder
    std::map<std::uint64_t, Node> nodes;
    std::set<int> openFiles;              // a writable share's, by their handles
    std::map<std::string, int> fileFlags; // with --journal-data: chattr's, by path
    std::uint64_t nextId = probeId + 1;
};
} // namespace

int main (int argc, char** argv)
{
    std::vector<std::string> positional;
    bool goesAway = false, drops = false;
    HungFileSystem::Delays delays;
    HungFileSystem::Writing writing;
    HungFileSystem::Serving serving;
    bool usable = true;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "--gone")
            goesAway = true;
        else if (arg == "--drops")
            drops = true;
        else if (arg == "--writable")
            writing.writable = true;
        else if (arg == "--no-links")
            writing.noLinks = true;
        else if (arg == "--journal-data")
            writing.journalData = true;
        else if (arg == "--tree")
            serving.tree = true;
        else if ((arg == "--goes-at" || arg == "--holds") && i + 1 < argc)
        {
            const std::string request = argv[++i];
            const std::map<std::string, std::uint32_t> requests { { "lookup", FUSE_LOOKUP }, { "getattr", FUSE_GETATTR }, { "readlink", FUSE_READLINK },
                                                                  { "statfs", FUSE_STATFS }, { "open", FUSE_OPEN },       { "read", FUSE_READ } };
            const auto found = requests.find (request);
            usable = usable && found != requests.end();
            (arg == "--holds" ? serving.holds : serving.goesAt) = found != requests.end() ? found->second : 0;
        }
        else if (arg == "--slow" && i + 1 < argc)
            usable = std::sscanf (argv[++i], "%u-%u", &delays.minMs, &delays.maxMs) == 2 && delays.minMs <= delays.maxMs && delays.maxMs > 0;
        else
            positional.push_back (arg);
    }

    if (! usable || (goesAway && drops) || (serving.holds != 0 && (drops || serving.goesAt != 0)) || ((writing.noLinks || writing.journalData) && ! writing.writable) || (serving.tree && writing.writable)
        || positional.size() < 2 || positional.size() > 3)
    {
        std::fprintf (stderr, "usage: %s <mount point> <folder> [bytes answered] [--gone | --drops] [--slow <min ms>-<max ms>]\n"
                              "       [--writable [--no-links] [--journal-data]] [--tree] [--goes-at <request> | --holds <request>]\n",
                      argv[0]);
        return 1;
    }

    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset (&action.sa_mask);
    sigset_t stops;
    sigemptyset (&stops);
    for (const auto signal : { SIGTERM, SIGINT, SIGHUP })
    {
        sigaction (signal, &action, nullptr);
        sigaddset (&stops, signal);
    }
    struct sigaction backAction {};
    backAction.sa_handler = onBack;
    sigemptyset (&backAction.sa_mask);
    sigaction (SIGUSR1, &backAction, nullptr);
    sigaddset (&stops, SIGUSR1);
    struct sigaction goAction {};
    goAction.sa_handler = onGo;
    sigemptyset (&goAction.sa_mask);
    sigaction (SIGUSR2, &goAction, nullptr);
    sigaddset (&stops, SIGUSR2);
    sigprocmask (SIG_BLOCK, &stops, nullptr);

    const std::string mountPoint = positional[0];
    const std::uint64_t answered = positional.size() > 2 ? std::strtoull (positional[2].c_str(), nullptr, 10)
                                 : delays.maxMs > 0 || writing.writable || serving.tree || serving.goesAt != 0 || serving.holds != 0 ? UINT64_MAX
                                                                                                              : 0;

    const int fd = ::open ("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (fd < 0)
    {
        std::perror ("/dev/fuse");
        return 2;
    }

    // A writable share is any user's, the kernel holding each to what its files' permissions allow.
    const auto options = "fd=" + std::to_string (fd) + ",rootmode=40000,user_id=" + std::to_string (::getuid()) + ",group_id="
                       + std::to_string (::getgid()) + (writing.writable ? ",allow_other,default_permissions" : "");
    if (::mount ("quorvane_hung_fs", mountPoint.c_str(), "fuse.quorvane_hung_fs", MS_NOSUID | MS_NODEV | (writing.writable ? 0 : MS_RDONLY),
                 options.c_str())
        != 0)
    {
        std::perror ("mount");
        return 2;
    }

    // A file of its own opened and closed once, by a child process while this one serves.
    std::signal (SIGCHLD, SIG_IGN); // no zombie
    if (::fork() == 0)
    {
        const auto probe = mountPoint + "/" + probeName;
        const int file = ::open (probe.c_str(), O_RDONLY | O_CLOEXEC);
        if (file >= 0)
            ::close (file);
        ::_exit (0);
    }

    HungFileSystem (fd, positional[1], answered, goesAway, drops, delays, writing, serving).serve();

    // Detached, so that the unmount does not wait for the unanswered reads; closing the device
    // then fails them.
    ::umount2 (mountPoint.c_str(), MNT_DETACH);
    ::close (fd);
    return 0;
}
