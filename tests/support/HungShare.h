#pragma once

#include "MessagePump.h"
#include "TestFolder.h"
#include "ToolProcess.h"

#include <future>
#include <thread>

#include <sys/mount.h>
#include <unistd.h>

namespace quorvane::test
{
// A network share whose server has gone, for a built tool to read from: the files of a folder,
// mounted by quorvane_hung_fs (tests/support/HungFileSystem.cpp) with --gone, so that a file opens
// but its first read never returns, while a fatal signal still ends the reading thread. Or, given
// the server's options for it, another kind of share (a slow one: { "--slow", "500-2000" }; one
// that has dropped: { "<bytes answered>", "--drops" }; a tree of folders and links that goes at a
// kind of request: { "--tree", "--goes-at", "readlink" }, or when told: { "--tree" } and goNow();
// one slow to answer a kind of request for a while: { "--tree", "--holds", "readlink" }, hold() and
// answerHeld()).
// Where FUSE cannot be used (no /dev/fuse, no right to mount) it is not available and the test
// skips.
class HungShare
{
public:
    explicit HungShare (const juce::File& files, const juce::StringArray& kind = { "0", "--gone" })
        : mountPoint (tarvex::test::uniqueTestFolder ("hung-share"))
    {
        if (! mountPoint.createDirectory())
            return;

        juce::StringArray args { mountPoint.getFullPathName(), files.getFullPathName() };
        args.addArray (kind);
        server = std::make_unique<ToolProcess> (QUORVANE_HUNG_FS_EXECUTABLE, args);
        mounted = server->started() && server->waitForOutput ("mounted\n");
    }

    ~HungShare()
    {
        if (server != nullptr)
        {
            server->kill (SIGTERM); // unmounts; what still waits on the share fails then
            server->finish();
        }
        ::umount2 (mountPoint.getFullPathName().toRawUTF8(), MNT_DETACH); // should the server have died first
        mountPoint.deleteRecursively();
    }

    HungShare (const HungShare&) = delete;
    HungShare& operator= (const HungShare&) = delete;

    bool isAvailable() const { return mounted; }
    juce::String whyNot() const { return server != nullptr ? server->output : "no mount point"; }

    juce::String path (const juce::String& name) const { return mountPoint.getChildFile (name).getFullPathName(); }

    // Waits (under the hang guard) until the server has gone (a file of it was opened).
    bool waitUntilGone() { return server->waitForOutput ("gone\n", hangGuardMs); }

    // The server goes now, having answered what it was asked: what the kernel has looked up
    // stays found, every other request waits.
    bool goNow()
    {
        server->kill (SIGUSR2);
        return waitUntilGone();
    }

    // With --holds: the server holds the requests of that kind from now on, until answerHeld().
    bool hold()
    {
        server->kill (SIGUSR1);
        return server->waitForOutput ("holding\n", hangGuardMs);
    }

    // Waits (under the hang guard) until the server holds one.
    bool waitUntilHolding() { return server->waitForOutput ("held\n", hangGuardMs); }

    // The server answers what it held, and every later request.
    bool answerHeld()
    {
        server->kill (SIGUSR1);
        return server->waitForOutput ("answered\n", hangGuardMs);
    }

    // How many threads of the process (this one by default) wait for a FUSE server's answer, as
    // the kernel shows each thread's wait (see kernelShowsWaits).
    static int threadsWaiting (pid_t process = 0)
    {
        const auto tasks = juce::File ("/proc/" + (process == 0 ? juce::String ("self") : juce::String (process)) + "/task");
        int waiting = 0;
        for (const auto& task : tasks.findChildFiles (juce::File::findDirectories, false))
            waiting += task.getChildFile ("wchan").loadFileAsString().trim() == "request_wait_answer" ? 1 : 0;
        return waiting;
    }

    // Whether the kernel shows what a thread waits in (it may hide it, or have no /proc): a thread
    // of its own that waits is looked at.
    static bool kernelShowsWaits()
    {
        std::promise<pid_t> started;
        std::promise<void> done;
        std::thread waiter ([&]
        {
            started.set_value ((pid_t) ::gettid());
            done.get_future().wait();
        });
        // It may still be on its way into the wait when looked at: what it waits in is looked at
        // again a while, however quickly a kernel that hides it says so.
        const auto wchan = juce::File ("/proc/self/task/" + juce::String (started.get_future().get()) + "/wchan");
        bool shown = false;
        for (int look = 0; look < 10000 && ! shown; ++look)
        {
            const auto wait = wchan.loadFileAsString().trim();
            shown = wait.isNotEmpty() && wait != "0";
            std::this_thread::yield();
        }
        done.set_value();
        waiter.join();
        return shown;
    }

    // A share that has dropped ({ "<bytes answered>", "--drops" }) comes back: every read made
    // once this returns is answered.
    bool comeBack()
    {
        server->kill (SIGUSR1);
        return server->waitForOutput ("back\n", hangGuardMs);
    }

private:
    const juce::File mountPoint;
    std::unique_ptr<ToolProcess> server;
    bool mounted = false;
};
} // namespace quorvane::test
