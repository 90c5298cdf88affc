#pragma once

#include "MessagePump.h"
#include "TestFolder.h"
#include "ToolProcess.h"

#include <sys/mount.h>

namespace quorvane::test
{
// A network share whose server has gone, for a built tool to read from: the files of a folder,
// mounted by quorvane_hung_fs (tests/support/HungFileSystem.cpp) with --gone, so that a file opens
// but its first read never returns, while a fatal signal still ends the reading thread. Or, given
// the server's options for it, another kind of share (a slow one: { "--slow", "500-2000" }; one
// that has dropped: { "<bytes answered>", "--drops" }). Where
// FUSE cannot be used (no /dev/fuse, no right to mount) it is not available and the test skips.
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
