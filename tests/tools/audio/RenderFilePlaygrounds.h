#pragma once

#include "AudioFiles.h"
#include "support/FileAttributes.h"
#include "support/LoopFileSystem.h"
#include "support/TestFolder.h"
#include "support/ToolProcess.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <linux/magic.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <ctime>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <vector>

// What the tests of the files both render hosts read and write run in: the hosts, who runs them,
// the folders they run in, and what is done to those folders while they run.
namespace quorvane::test::renderfiles
{
struct Host
{
    const char* name;
    juce::String program;
    juce::StringArray lead; // what comes before the options: tarvex_render's document
};

inline const Host hosts[] {
    { "quorvane_render", QUORVANE_RENDER_EXECUTABLE, {} },
    { "tarvex_render", TARVEX_RENDER_EXECUTABLE, { QUORVANE_EXAMPLE_DOCUMENT } },
};

// The output as the command line names it: a path as typed, or a file.
inline juce::StringArray arguments (const Host& host, const juce::String& seconds, const juce::String& output)
{
    auto args = host.lead;
    args.addArray ({ "--signal", "noise", "--seconds", seconds, "--output", output });
    return args;
}

inline juce::StringArray arguments (const Host& host, const juce::String& seconds, const juce::File& output)
{
    return arguments (host, seconds, output.getFullPathName());
}

// Who runs the tools: root (when the tests run as root) and an ordinary user.
struct Runner
{
    juce::String name;
    quorvane::test::ToolOptions options;
    uid_t uid;
    gid_t gid;
};

inline std::vector<Runner> runners (const ToolUser& ordinary)
{
    std::vector<Runner> found;
    if (::geteuid() == 0)
        found.push_back ({ "root", {}, 0, 0 });
    if (::geteuid() != 0 || ordinary.switchesUser() || ordinary.withoutCapabilities)
        found.push_back ({ ordinary.switchesUser() ? "an ordinary user" : ::geteuid() == 0 ? "root without capabilities" : "the tests' user",
                           { .user = ordinary }, ordinary.uid, ordinary.gid });
    return found;
}

// The file systems the cases run on: the temporary folder's (ext4 here), a tmpfs, and a Btrfs of the
// tests' own, where there are.
inline const juce::File defaultFileSystem = juce::File::getSpecialLocation (juce::File::tempDirectory);

inline std::optional<juce::File> tmpfs()
{
    if (struct statfs system {}; ::statfs ("/dev/shm", &system) == 0 && system.f_type == TMPFS_MAGIC && ::access ("/dev/shm", W_OK) == 0)
        return juce::File ("/dev/shm");
    return std::nullopt;
}

inline juce::Array<juce::File> fileSystemFolders()
{
    juce::Array<juce::File> found { defaultFileSystem };
    if (const auto folder = tmpfs())
        found.add (*folder);
    if (const auto folder = quorvane::test::LoopFileSystem::mounted ("btrfs"))
        found.add (*folder);
    return found;
}

inline constexpr uid_t otherUser = 4242, anotherUser = 4343; // owners that are neither the runner nor root

// A folder of the runner's own, its files made as the runner (or, where the tests may, another
// user) would make them. Flags set on files are cleared before it goes.
class Playground
{
public:
    Playground (const juce::File& base, const Runner& r)
        : runner (r), root (base.getNonexistentChildFile ("render-links-" + juce::String ((juce::int64) ::getpid()), "", false))
    {
        EXPECT_TRUE (root.createDirectory());
        own (root, runner.uid);
    }

    ~Playground()
    {
        for (const auto& file : flagged)
            setFlags (file, 0);
        root.deleteRecursively();
    }

    juce::String path (const juce::String& name) const { return root.getFullPathName() + "/" + name; }
    juce::File file (const juce::String& name) const { return juce::File (path (name)); }

    juce::File write (const juce::String& name, const juce::String& text, std::optional<uid_t> owner = {}) const
    {
        const auto made = file (name);
        EXPECT_TRUE (made.replaceWithText (text));
        own (made, owner.value_or (runner.uid));
        return made;
    }

    juce::File folder (const juce::String& name, mode_t mode = 0755, std::optional<uid_t> owner = {}) const
    {
        const auto made = file (name);
        EXPECT_TRUE (made.createDirectory());
        EXPECT_EQ (::chmod (made.getFullPathName().toRawUTF8(), mode), 0);
        own (made, owner.value_or (runner.uid));
        return made;
    }

    void link (const juce::String& name, const juce::String& text, std::optional<uid_t> owner = {}) const
    {
        EXPECT_EQ (::symlink (text.toRawUTF8(), path (name).toRawUTF8()), 0);
        own (file (name), owner.value_or (runner.uid));
    }

    // chattr: false where the file system or the tests' rights do not allow it.
    bool setFlags (const juce::File& target, int flags)
    {
        const auto done = quorvane::test::setFileFlags (target, flags);
        if (done && flags != 0)
            flagged.add (target);
        return done;
    }

    const Runner& runner;
    const juce::File root;

private:
    static void own (const juce::File& file, uid_t owner)
    {
        if (::geteuid() == 0)
        {
            EXPECT_EQ (::lchown (file.getFullPathName().toRawUTF8(), owner, owner), 0);
        }
    }

    juce::Array<juce::File> flagged;
};

// Runs a case on each file system, as each runner, through both hosts, each in a playground of its own.
template <typename Case>
inline void inEveryPlayground (const ToolUser& user, Case&& check)
{
    for (const auto& base : fileSystemFolders())
        for (const auto& runner : runners (user))
            for (const auto& host : hosts)
            {
                SCOPED_TRACE (host.name + (" as " + runner.name) + " in " + base.getFullPathName());
                Playground p (base, runner);
                check (p, runner, host, base);
            }
}

inline bool isWavOf2400Samples (const juce::File& file)
{
    double rate = 0.0;
    const auto written = quorvane::tools::readAudioFile (file, rate);
    return written.has_value() && written->getNumSamples() == 2400;
}

// A folder deeper than the kernel names (a path of more than 4096 bytes), made and removed through
// descriptors, one name at a time, as no path to it can be used.
class DeepFolder
{
public:
    DeepFolder (const juce::File& base, uid_t owner)
    {
        folders.push_back (::open (base.getFullPathName().toRawUTF8(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        for (int depth = 0; depth < 24 && folders.back() >= 0; ++depth)
        {
            if (::mkdirat (folders.back(), name.c_str(), 0755) != 0 || ::fchownat (folders.back(), name.c_str(), owner, owner, 0) != 0)
                break;
            folders.push_back (::openat (folders.back(), name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        }
    }

    ~DeepFolder()
    {
        for (const auto* file : files)
            ::unlinkat (deepest(), file, 0);
        for (auto folder = folders.size() - 1; folder > 0; --folder)
        {
            ::close (folders[folder]);
            ::unlinkat (folders[folder - 1], name.c_str(), AT_REMOVEDIR);
        }
        ::close (folders.front());
    }

    bool isDeep() const { return folders.size() == 25 && deepest() >= 0; }
    int deepest() const { return folders.back(); }

    // What may be written in it, to be removed with it.
    void willHold (const char* file) { files.push_back (file); }

    // A file in it, named through /proc's link to the folder's descriptor.
    juce::File file (const char* file) const { return juce::File ("/proc/self/fd/" + juce::String (deepest()) + "/" + file); }

private:
    const std::string name = std::string (200, 'd');
    std::vector<int> folders;
    std::vector<const char*> files;
};

// A folder opened as a path only, closed with it.
struct OpenFolder
{
    explicit OpenFolder (const juce::File& folder) : fd (::open (folder.getFullPathName().toRawUTF8(), O_PATH | O_DIRECTORY | O_CLOEXEC)) {}
    ~OpenFolder() { ::close (fd); }
    OpenFolder (const OpenFolder&) = delete;
    OpenFolder& operator= (const OpenFolder&) = delete;
    const int fd;
};

// The working folders that a walk from the folder's name does not reach, in a playground:
// "closed/open", whose parent no user but root may search (its owner included), "gone", removed
// while held open, and a folder deeper than the kernel names. fill puts what a case needs in the
// first and the last, given a path to each (the deep one's through /proc), before they close.
class WorkingFoldersNotFoundByName
{
public:
    explicit WorkingFoldersNotFoundByName (const Playground& p, const std::function<void (const juce::String& folder)>& fill = {})
        : playground (p), open (made (p, "closed/open")), gone (made (p, "gone")), deep (p.root, p.runner.uid)
    {
        EXPECT_TRUE (deep.isDeep());
        if (fill)
        {
            fill (p.path ("closed/open"));
            fill ("/proc/self/fd/" + juce::String (deep.deepest()));
        }
        EXPECT_EQ (::rmdir (p.path ("gone").toRawUTF8()), 0);
        closeParent();
    }

    ~WorkingFoldersNotFoundByName() { openParent(); }

    WorkingFoldersNotFoundByName (const WorkingFoldersNotFoundByName&) = delete;
    WorkingFoldersNotFoundByName& operator= (const WorkingFoldersNotFoundByName&) = delete;

    // For the test itself to look into "closed/open", and then not.
    void openParent() const { ::chmod (playground.path ("closed").toRawUTF8(), 0700); }
    void closeParent() const { EXPECT_EQ (::chmod (playground.path ("closed").toRawUTF8(), 0600), 0); }

    const Playground& playground;
    const OpenFolder open, gone;
    DeepFolder deep;

private:
    static juce::File made (const Playground& p, const juce::String& name)
    {
        if (name.startsWith ("closed/"))
            p.folder ("closed", 0700, 0);
        return p.folder (name);
    }
};

// Another user who keeps exchanging two names in a folder of theirs (renameat2 with
// RENAME_EXCHANGE), in a process of its own, from the first exchange it has made until it is
// stopped, counting its exchanges where the test can read them: some thousands a second, resting
// a moment after each (a sixth of a core at most, measured here, where it kept one busy).
class NameSwapper
{
public:
    NameSwapper (int folder, const char* a, const char* b, uid_t user)
        : swaps (static_cast<std::atomic<long>*> (::mmap (nullptr, sizeof (std::atomic<long>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0)))
    {
        int started[2];
        if (swaps == MAP_FAILED || ::pipe2 (started, O_CLOEXEC) != 0)
            return;
        new (swaps) std::atomic<long> (0);
        const auto test = ::getpid();
        child = ::fork();
        if (child == 0)
        {
            if (::geteuid() != user && (::setgroups (0, nullptr) != 0 || ::setgid (user) != 0 || ::setuid (user) != 0))
                ::_exit (1);
            // Gone with the test, should it end without stopping it (set once the user is: a change
            // of user clears it).
            if (::prctl (PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != test)
                ::_exit (1);
            // A rest after each exchange keeps the swapper from holding a core of its own while tests
            // run side by side; it only shapes the load (nothing waits on it), and is short beside
            // a render, which meets many exchanges still. The timer's slack is cut to match.
            ::prctl (PR_SET_TIMERSLACK, 1000UL);
            const timespec rest { 0, restNanoseconds };
            for (;;)
            {
                if (::renameat2 (folder, a, folder, b, RENAME_EXCHANGE) == 0 && swaps->fetch_add (1) == 0)
                    ::close (started[1]);
                ::nanosleep (&rest, nullptr);
            }
        }
        ::close (started[1]);
        char nothing = 0;
        running = child > 0 && ::read (started[0], &nothing, 1) == 0 && swaps->load() > 0;
        ::close (started[0]);
    }

    ~NameSwapper()
    {
        stop();
        if (swaps != MAP_FAILED)
            ::munmap (swaps, sizeof (std::atomic<long>));
    }

    NameSwapper (const NameSwapper&) = delete;
    NameSwapper& operator= (const NameSwapper&) = delete;

    bool isRunning() const { return running; }
    long getSwaps() const { return swaps->load(); }

    void stop()
    {
        if (child <= 0)
            return;
        ::kill (child, SIGKILL);
        ::waitpid (child, nullptr, 0);
        child = -1;
    }

private:
    static constexpr long restNanoseconds = 200000;

    std::atomic<long>* swaps;
    pid_t child = -1;
    bool running = false;
};

// The user works in a folder "shared" inside another user's folder, whose owner keeps exchanging it
// with a link of theirs to the user's private folder. Renders as the runner from there, each
// writing "swapped<i>.wav" named relatively (with the arguments given for that name), each of which
// must exit 0 and write its file in the folder it started in; the private folder stays as it was.
// fill puts in "private" and "home/shared" what the renders read; check looks at each render.
inline void renderInAWorkingFolderSwappedForALink (const Runner& runner, const Host& host, int renders, const std::function<void (Playground&)>& fill,
                                                   const std::function<juce::StringArray (const juce::String& output)>& arguments,
                                                   const std::function<void (const juce::String& output, const ToolRun&)>& check = {})
{
    Playground p (defaultFileSystem, runner);
    const auto swapping = ::geteuid() == 0 ? otherUser : ::geteuid(); // the tests' own user where no other can be had
    p.folder ("private", 0700);
    p.folder ("home", 0755, swapping);
    p.folder ("home/shared");
    fill (p);
    p.link ("home/link", p.path ("private"), swapping);
    const OpenFolder home (p.file ("home")), shared (p.file ("home/shared"));
    const auto privateFiles = p.file ("private").findChildFiles (juce::File::findFilesAndDirectories, true).size();

    NameSwapper swapper (home.fd, "shared", "link", swapping);
    ASSERT_TRUE (swapper.isRunning());
    const auto swapsBefore = swapper.getSwaps();
    auto options = runner.options;
    options.workingFolder = shared.fd;
    for (int i = 0; i < renders; ++i)
    {
        const auto name = "swapped" + juce::String (i) + ".wav";
        const auto run = runTool (host.program, arguments (name), options);
        EXPECT_EQ (run.exitCode, 0) << run.output;
        EXPECT_TRUE (isWavOf2400Samples (juce::File ("/proc/self/fd/" + juce::String (shared.fd) + "/" + name))) << name;
        if (check)
            check (name, run);
    }
    EXPECT_GT (swapper.getSwaps(), swapsBefore); // the swaps went on throughout
    swapper.stop();
    EXPECT_EQ (p.file ("private").findChildFiles (juce::File::findFilesAndDirectories, true).size(), privateFiles);
}
} // namespace quorvane::test::renderfiles
