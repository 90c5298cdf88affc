#pragma once

#include "TestFolder.h"
#include "ToolProcess.h"

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <map>
#include <optional>

namespace quorvane::test
{
// A file system of a given type (as "btrfs") made for the tests in an image file and mounted in a
// mount namespace that the test process takes for itself: the tools it starts see it, the rest of
// the machine never does, and nothing of it outlives the process. One per type and process, made
// on first use; none where the tests are not root, or the machine has no mkfs for the type, no
// loop devices or no right to mount.
class LoopFileSystem
{
public:
    static std::optional<juce::File> mounted (const juce::String& type)
    {
        static std::map<juce::String, LoopFileSystem> made;
        auto found = made.find (type);
        if (found == made.end())
            found = made.emplace (type, LoopFileSystem (type)).first;
        return found->second.mountPoint;
    }

    LoopFileSystem (LoopFileSystem&& other) noexcept : mountPoint (std::exchange (other.mountPoint, std::nullopt)) {}
    LoopFileSystem& operator= (LoopFileSystem&&) = delete;

    ~LoopFileSystem()
    {
        if (mountPoint)
        {
            ::umount2 (mountPoint->getFullPathName().toRawUTF8(), MNT_DETACH);
            mountPoint->deleteRecursively();
        }
    }

private:
    explicit LoopFileSystem (const juce::String& type)
    {
        const juce::File mkfs ("/usr/sbin/mkfs." + type);
        if (::geteuid() != 0 || ! mkfs.existsAsFile() || ! ownMountNamespace())
            return;
        const auto folder = tarvex::test::uniqueTestFolder ("render-" + type);
        const auto image = folder.withFileExtension ("img");
        // Sparse, and gone once mounted: the loop device holds it until the namespace ends.
        const auto made = folder.createDirectory() && image.create() && ::truncate (image.getFullPathName().toRawUTF8(), (off_t) 4 << 30) == 0
                       && runTool (mkfs.getFullPathName(), { "-q", image.getFullPathName() }).exitCode == 0
                       && runTool ("/bin/mount", { "-o", "loop", image.getFullPathName(), folder.getFullPathName() }).exitCode == 0;
        image.deleteFile();
        if (made)
            mountPoint = folder;
        else
            folder.deleteRecursively();
    }

    // The test thread's, and the processes it starts: mounts made there stay there.
    static bool ownMountNamespace()
    {
        static const bool own = ::unshare (CLONE_NEWNS) == 0 && ::mount (nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        return own;
    }

    std::optional<juce::File> mountPoint;
};
} // namespace quorvane::test
