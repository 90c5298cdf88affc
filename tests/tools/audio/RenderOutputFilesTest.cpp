#include "AudioFiles.h"
#include "FileReplacement.h"
#include "support/TestFolder.h"
#include "support/ToolProcess.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <map>

// How both render hosts treat the file they write, run as a user runs them: what they refuse, what
// a replaced file keeps, what a killed render leaves, and which file a name through links reaches.
namespace
{
using quorvane::test::ToolProcess;
using quorvane::test::ToolUser;
using quorvane::test::runTool;

struct Host
{
    const char* name;
    juce::String program;
    juce::StringArray lead; // what comes before the options: tarvex_render's document
};

const Host hosts[] {
    { "quorvane_render", QUORVANE_RENDER_EXECUTABLE, {} },
    { "tarvex_render", TARVEX_RENDER_EXECUTABLE, { QUORVANE_EXAMPLE_DOCUMENT } },
};

// The output as the command line names it: a path as typed, or a file.
juce::StringArray arguments (const Host& host, const juce::String& seconds, const juce::String& output)
{
    auto args = host.lead;
    args.addArray ({ "--signal", "noise", "--seconds", seconds, "--output", output });
    return args;
}

juce::StringArray arguments (const Host& host, const juce::String& seconds, const juce::File& output)
{
    return arguments (host, seconds, output.getFullPathName());
}

mode_t modeOf (const juce::File& file)
{
    struct stat status {};
    ::stat (file.getFullPathName().toRawUTF8(), &status);
    return status.st_mode & 07777;
}

class RenderOutputFiles : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (folder.createDirectory());
        give (folder);
    }

    void TearDown() override
    {
        ::chmod (folder.getChildFile ("locked").getFullPathName().toRawUTF8(), 0755);
        folder.deleteRecursively();
    }

    // Made the ordinary user's own, as if that user had made it.
    void give (const juce::File& file) const
    {
        if (user.switchesUser())
        {
            ASSERT_EQ (::lchown (file.getFullPathName().toRawUTF8(), user.uid, user.gid), 0);
        }
    }

    juce::File write (const juce::String& name, const juce::String& text, mode_t mode = 0644) const
    {
        const auto file = folder.getChildFile (name);
        EXPECT_TRUE (file.replaceWithText (text));
        EXPECT_EQ (::chmod (file.getFullPathName().toRawUTF8(), mode), 0);
        give (file);
        return file;
    }

    // Every file under the folder with its contents.
    std::map<juce::String, juce::String> contents() const
    {
        std::map<juce::String, juce::String> found;
        for (const auto& file : folder.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
            found[file.getRelativePathFrom (folder)] = file.isSymbolicLink() ? "-> " + file.getLinkedTarget().getFullPathName()
                                                                             : file.loadFileAsString();
        return found;
    }

    const ToolUser user = ToolUser::ordinary ({ QUORVANE_RENDER_EXECUTABLE, TARVEX_RENDER_EXECUTABLE, QUORVANE_EXAMPLE_DOCUMENT });
    const quorvane::test::ToolOptions asUser { .user = user };
    const juce::File folder = tarvex::test::uniqueTestFolder ("render-outputs");
};
} // namespace

// What the user may not write, or what cannot be made, is refused with the reason and exit 3,
// leaving everything as it was; a name that is no file name is a bad command line.
TEST_F (RenderOutputFiles, RefusedOutputsSayWhyAndLeaveWhatWasThere)
{
    write ("readonly.wav", "earlier", 0444);
    const auto locked = folder.getChildFile ("locked");
    ASSERT_TRUE (locked.createDirectory());
    give (locked);
    write ("locked/out.wav", "earlier");
    ASSERT_EQ (::chmod (locked.getFullPathName().toRawUTF8(), 0555), 0);
    ASSERT_EQ (::symlink (folder.getChildFile ("missing/x.wav").getFullPathName().toRawUTF8(),
                          folder.getChildFile ("into-missing.wav").getFullPathName().toRawUTF8()), 0);
    const auto before = contents();

    struct Case
    {
        juce::String output;
        int exitCode;
        juce::String mentions;
    };
    const Case cases[] = {
        { "readonly.wav", 3, "readonly.wav: Permission denied: the file may not be written, and is left as it was" },
        { "locked/out.wav", 3, "cannot create a file in its folder " + locked.getFullPathName() + ": Permission denied; the file is left as it was" },
        { "locked/new.wav", 3, "cannot create a file in its folder " + locked.getFullPathName() + ": Permission denied" },
        { "missing/out.wav", 3, "its folder " + folder.getChildFile ("missing").getFullPathName() + " does not exist" },
        { "into-missing.wav", 3, "into-missing.wav: its folder " + folder.getChildFile ("missing").getFullPathName() + " does not exist" },
        { juce::String::repeatedString ("n", 252) + ".wav", 3, "its name is 256 bytes long; its file system takes at most 255" },
        { "newdir/", 1, "--output \"" + folder.getFullPathName() + "/newdir/\": a file name, not a folder (it ends in /)" },
    };

    for (const auto& host : hosts)
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (host.name) + " --output " + c.output.substring (0, 40));
            const auto run = runTool (host.program, arguments (host, "0.05", folder.getFullPathName() + "/" + c.output), asUser);
            EXPECT_EQ (run.exitCode, c.exitCode) << run.output;
            EXPECT_TRUE (run.output.contains (c.mentions)) << c.mentions << " in\n" << run.output;
        }

        auto args = host.lead;
        args.addArray ({ "--output", "-" });
        const auto dash = runTool (host.program, args, asUser);
        EXPECT_EQ (dash.exitCode, 1) << dash.output;
        EXPECT_TRUE (dash.output.contains ("--output \"-\": a file name: standard input and output are not read or written")) << dash.output;
    }

    // tarvex_render's probe files are written as its output is.
    const auto probe = write ("probed.probe-47a9622b5dba4cdb9879c5a1bbbee4cf.csv", "earlier", 0444); // "Macro 1"
    auto args = arguments (hosts[1], "0.05", folder.getChildFile ("probed.wav"));
    args.addArray ({ "--probe", "Macro 1" });
    const auto probed = runTool (hosts[1].program, args, asUser);
    EXPECT_EQ (probed.exitCode, 3) << probed.output;
    EXPECT_TRUE (probed.output.contains (probe.getFileName() + ": Permission denied")) << probed.output;
    EXPECT_EQ (probe.loadFileAsString(), "earlier");
    probe.deleteFile();
    EXPECT_EQ (contents(), before);
}

// A replaced file keeps its permissions (a private one stays private) and, where the user may set
// it, its owner; a link stays a link; a new file gets what the umask gives; the longest name the
// file system takes works.
TEST_F (RenderOutputFiles, ReplacedOutputKeepsItsPermissionsAndOwner)
{
    const auto mask = ::umask (022);
    ::umask (mask);
    const auto longest = juce::String::repeatedString ("n", 251) + ".wav";

    for (const auto& host : hosts)
    {
        SCOPED_TRACE (host.name);
        const auto privateFile = write ("private.wav", "earlier", 0640);
        const auto linkedFile = write ("linked.wav", "earlier", 0600);
        const auto link = folder.getChildFile ("link.wav");
        link.deleteFile();
        ASSERT_EQ (::symlink (linkedFile.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
        give (link);
        folder.getChildFile (longest).deleteFile();

        for (const auto& output : { privateFile, link, folder.getChildFile (longest) })
        {
            SCOPED_TRACE (output.getFileName().substring (0, 20));
            const auto run = runTool (host.program, arguments (host, "0.05", output), asUser);
            ASSERT_EQ (run.exitCode, 0) << run.output;
            double rate = 0.0;
            const auto written = quorvane::tools::readAudioFile (output, rate);
            ASSERT_TRUE (written.has_value());
            EXPECT_EQ (written->getNumSamples(), 2400);
        }
        EXPECT_EQ (modeOf (privateFile), 0640u);
        EXPECT_EQ (modeOf (linkedFile), 0600u);
        EXPECT_TRUE (link.isSymbolicLink());
        EXPECT_EQ (modeOf (folder.getChildFile (longest)), 0666u & ~mask);

        if (::geteuid() != 0)
            continue;
        // Root may keep the owner: a file it renders over stays the user's.
        const auto theirs = write ("theirs.wav", "earlier", 0640);
        const auto run = runTool (host.program, arguments (host, "0.05", theirs));
        ASSERT_EQ (run.exitCode, 0) << run.output;
        struct stat status {};
        ASSERT_EQ (::stat (theirs.getFullPathName().toRawUTF8(), &status), 0);
        EXPECT_EQ (status.st_uid, user.uid);
        EXPECT_EQ (status.st_mode & 07777, 0640u);
    }
}

// A render killed while it writes (as an out-of-memory kill would) leaves the earlier file as it
// was and nothing beside it; the next render to that target removes what an earlier killed one
// left under a hidden name, and nothing of another target's.
TEST_F (RenderOutputFiles, KilledRenderLeavesNothingBehind)
{
    const auto target = write ("out.wav", "earlier");
    const auto prefix = [] (const juce::String& name) { return juce::String (quorvane::tools::FileReplacement::hiddenNamePrefix (name.toStdString())); };
    const auto others = write (prefix ("other.wav") + "0badf00d", "left by a kill");
    const auto before = contents();

    // Where the file system has unnamed files, a killed render leaves nothing even for a moment.
    const auto unnamedFiles = ::open (folder.getFullPathName().toRawUTF8(), O_TMPFILE | O_WRONLY, 0600);
    if (unnamedFiles >= 0)
        ::close (unnamedFiles);

    for (const auto& host : hosts)
    {
        SCOPED_TRACE (host.name);
        {
            ToolProcess render (host.program, arguments (host, "3600", target), { .terminal = true });
            ASSERT_TRUE (render.waitForOutput ("rendering: ")) << render.output; // its output file is open
            render.kill (SIGKILL);
            render.finish();
            EXPECT_TRUE (render.endedBy (SIGKILL)) << render.output;
        }
        if (unnamedFiles >= 0)
        {
            EXPECT_EQ (contents(), before);
        }
        EXPECT_EQ (target.loadFileAsString(), "earlier");

        // The renders here run as the tests' user, whose leftover this is (the next render removes
        // only the user's own).
        const auto planted = write (prefix ("out.wav") + "0badf00d", "left by a kill");
        ASSERT_EQ (::lchown (planted.getFullPathName().toRawUTF8(), ::geteuid(), ::getegid()), 0);
        const auto run = runTool (host.program, arguments (host, "0.05", target));
        ASSERT_EQ (run.exitCode, 0) << run.output;
        EXPECT_FALSE (planted.exists());
        EXPECT_TRUE (others.existsAsFile());
        EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*").size(), 2);
        write ("out.wav", "earlier");
    }
}

// An output whose length is known is compared with the free space of its file system before
// anything is rendered (on a small file system of the test's own, in a mount namespace).
TEST_F (RenderOutputFiles, OutputThatCannotFitIsRefusedWithBothFigures)
{
    const juce::StringArray userNamespace { "unshare", "--user", "--map-root-user", "--mount" };
    const juce::StringArray rootNamespace { "unshare", "--mount" };
    juce::StringArray namespaceCommand;
    for (const auto& candidate : { userNamespace, rootNamespace })
    {
        auto probe = candidate;
        probe.add ("true");
        if (namespaceCommand.isEmpty() && runTool ("/usr/bin/env", probe).exitCode == 0)
            namespaceCommand = candidate;
    }
    if (namespaceCommand.isEmpty())
        GTEST_SKIP() << "no mount namespace to make a small file system in";

    const auto output = folder.getChildFile ("huge.wav");
    for (const auto& host : hosts)
    {
        SCOPED_TRACE (host.name);
        auto args = namespaceCommand;
        args.addArray ({ "sh", "-c", "mount -t tmpfs -o size=1m tmpfs \"$0\" && exec \"$@\"", folder.getFullPathName(), host.program });
        args.addArray (arguments (host, "3600", output));
        args.addArray ({ "--rate", "768000" });
        const auto run = runTool ("/usr/bin/env", args);
        EXPECT_EQ (run.exitCode, 3) << run.output;
        // An hour of stereo float at 768 kHz, and the header as written.
        EXPECT_TRUE (run.output.contains ("cannot write " + output.getFullPathName()
                                          + ": it needs 20.6 GB (22118400104 bytes), and its file system has 1.0 MB (1048576 bytes) free"))
            << run.output;
    }
    EXPECT_FALSE (output.exists());

    // What fits exactly is written: 131059 stereo float samples and the 104-byte header make 1 MB.
    for (const auto& host : hosts)
    {
        SCOPED_TRACE (host.name);
        auto args = namespaceCommand;
        args.addArray ({ "sh", "-c", "mount -t tmpfs -o size=1m tmpfs \"$0\" && \"$@\" && stat -c 'size %s' \"$0/exact.wav\"",
                         folder.getFullPathName(), host.program });
        args.addArray (arguments (host, "2.7303958333", folder.getFullPathName() + "/exact.wav"));
        const auto run = runTool ("/usr/bin/env", args);
        EXPECT_EQ (run.exitCode, 0) << run.output;
        EXPECT_TRUE (run.output.contains ("131059 samples at 48000 Hz")) << run.output;
        EXPECT_TRUE (run.output.contains ("size 1048576\n")) << run.output;
    }
}

namespace
{
// Who runs the tools: root (when the tests run as root) and an ordinary user.
struct Runner
{
    juce::String name;
    quorvane::test::ToolOptions options;
    uid_t uid;
    gid_t gid;
};

std::vector<Runner> runners (const ToolUser& ordinary)
{
    std::vector<Runner> found;
    if (::geteuid() == 0)
        found.push_back ({ "root", {}, 0, 0 });
    if (::geteuid() != 0 || ordinary.switchesUser() || ordinary.withoutCapabilities)
        found.push_back ({ ordinary.switchesUser() ? "an ordinary user" : ::geteuid() == 0 ? "root without capabilities" : "the tests' user",
                           { .user = ordinary }, ordinary.uid, ordinary.gid });
    return found;
}

// The file systems the cases run on: the temporary folder's (ext4 here) and a tmpfs, where there is one.
const juce::File defaultFileSystem = juce::File::getSpecialLocation (juce::File::tempDirectory);

std::optional<juce::File> tmpfs()
{
    if (struct statfs system {}; ::statfs ("/dev/shm", &system) == 0 && system.f_type == TMPFS_MAGIC && ::access ("/dev/shm", W_OK) == 0)
        return juce::File ("/dev/shm");
    return std::nullopt;
}

juce::Array<juce::File> fileSystemFolders()
{
    juce::Array<juce::File> found { defaultFileSystem };
    if (const auto folder = tmpfs())
        found.add (*folder);
    return found;
}

constexpr uid_t otherUser = 4242, anotherUser = 4343; // owners that are neither the runner nor root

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
        const auto fd = ::open (target.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        const auto done = fd >= 0 && ::ioctl (fd, FS_IOC_SETFLAGS, &flags) == 0;
        if (fd >= 0)
            ::close (fd);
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

bool isWavOf2400Samples (const juce::File& file)
{
    double rate = 0.0;
    const auto written = quorvane::tools::readAudioFile (file, rate);
    return written.has_value() && written->getNumSamples() == 2400;
}

// An output named through links is the file that `cp` and shell redirection write: a link's text is
// read relative to its own folder, and ".." in a name is the kernel's to follow. A link that another
// user planted in a shared sticky folder is not followed (the kernel's rule, whatever the machine's
// setting), a file or folder that is append-only or immutable is refused before rendering, a name
// that is no file to write is a bad command line, and of the hidden names beside a target only what
// a killed render of it left is removed. Both hosts, as root and as an ordinary user, in a folder
// on the file system of base.
void checkOutputsAreFoundAsTheKernelFindsThem (const juce::File& base, const ToolUser& user)
{
    const auto asRoot = ::geteuid() == 0; // to make other users' files and set flags
    for (const auto& runner : runners (user))
        for (const auto& host : hosts)
        {
            SCOPED_TRACE (host.name + (" as " + runner.name) + " in " + base.getFullPathName());
            Playground p (base, runner);

            for (const auto& name : { "real", "real/sub", "real/other", "other", "rel" })
                p.folder (name);
            p.write ("real/other/x.wav", "earlier");
            p.link ("alias", "real/sub");
            p.link ("real/sub/link.wav", "../other/x.wav");
            p.link ("loop.wav", "loop.wav");

            // A sticky folder that anyone may add to, of a third user's.
            if (asRoot)
            {
                p.folder ("stick", 01777, otherUser);
                for (const auto& [name, owner] : { std::pair ("planted", anotherUser), std::pair ("owners", otherUser), std::pair ("mine", runner.uid) })
                {
                    p.write (juce::String ("real/") + name + ".wav", "earlier");
                    p.link (juce::String ("stick/") + name + ".wav", p.path (juce::String ("real/") + name + ".wav"), owner);
                }
            }

            auto flagsSet = p.setFlags (p.write ("append.wav", "earlier"), FS_APPEND_FL);
            flagsSet = p.setFlags (p.write ("immutable.wav", "earlier"), FS_IMMUTABLE_FL) && flagsSet;
            p.folder ("appending");
            p.write ("appending/out.wav", "earlier");
            flagsSet = p.setFlags (p.file ("appending"), FS_APPEND_FL) && flagsSet;

            // What killed renders of swept.wav left, and what only looks like it.
            const auto prefix = juce::String (quorvane::tools::FileReplacement::hiddenNamePrefix ("swept.wav"));
            p.write ("swept.wav", "earlier");
            p.write ("outside.wav", "earlier");
            p.write (prefix + "0badf00d", "left by a kill");
            for (const auto& lookalike : { "0BADF00D", "0badf00g", "0badf00d0" })
                p.write (prefix + lookalike, "not a render's");
            p.link (prefix + "1badf00d", p.path ("outside.wav"));
            EXPECT_EQ (::mkfifo (p.path (prefix + "2badf00d").toRawUTF8(), 0600), 0);
            if (asRoot)
                p.write (prefix + "3badf00d", "another user's", anotherUser);

            struct Case
            {
                const char* what;
                juce::String output;
                int exitCode;
                juce::String mentions;
                std::function<void()> check;
                bool needs = true; // the fixture could be made
            };
            const Case cases[] = {
                { "a link's text read from its own folder", p.path ("alias/link.wav"), 0, "written:", [&]
                  {
                      EXPECT_TRUE (isWavOf2400Samples (p.file ("real/other/x.wav")));
                      EXPECT_TRUE (p.file ("real/sub/link.wav").isSymbolicLink());
                      EXPECT_FALSE (p.file ("other/x.wav").exists()); // where "alias/../other" leads as text
                  } },
                { "a missing folder before ..", p.path ("rel/sub/../out.wav"), 3, "its folder " + p.path ("rel/sub/..") + " does not exist",
                  [&] { EXPECT_FALSE (p.file ("rel/out.wav").exists()); } },
                { "a link to itself", p.path ("loop.wav"), 1,
                  p.path ("loop.wav") + ": it leads through a loop of links, or through more than 40 links in a row (Too many levels of symbolic links)",
                  [] {} },
                { "an empty name", "", 1, "--output \"\": a file name: the name is empty", [] {} },
                { "standard output, a pipe", "/dev/stdout", 1, "/dev/stdout: it is a FIFO: the output must be a regular file", [] {} },
                { "another user's link in a shared folder", p.path ("stick/planted.wav"), 3,
                  "cannot write " + p.path ("stick/planted.wav") + ": it is a link that another user made in " + p.path ("stick")
                      + ", a folder anyone may add to (as /tmp): such a link is not followed",
                  [&] { EXPECT_EQ (p.file ("real/planted.wav").loadFileAsString(), "earlier"); }, asRoot },
                { "the shared folder's owner's link", p.path ("stick/owners.wav"), 0, "written:",
                  [&] { EXPECT_TRUE (isWavOf2400Samples (p.file ("real/owners.wav"))); }, asRoot },
                { "the user's own link in a shared folder", p.path ("stick/mine.wav"), 0, "written:",
                  [&] { EXPECT_TRUE (isWavOf2400Samples (p.file ("real/mine.wav"))); }, asRoot },
                { "an append-only file", p.path ("append.wav"), 3,
                  "cannot write " + p.path ("append.wav") + ": it is append-only (chattr +a): it may not be replaced, and is left as it was",
                  [&] { EXPECT_EQ (p.file ("append.wav").loadFileAsString(), "earlier"); }, flagsSet },
                { "an immutable file", p.path ("immutable.wav"), 3, "it is immutable (chattr +i): it may not be replaced",
                  [&] { EXPECT_EQ (p.file ("immutable.wav").loadFileAsString(), "earlier"); }, flagsSet },
                { "a file in an append-only folder", p.path ("appending/out.wav"), 3,
                  "its folder " + p.path ("appending") + " is append-only (chattr +a): no file in it may be replaced",
                  [&] { EXPECT_EQ (p.file ("appending/out.wav").loadFileAsString(), "earlier"); }, flagsSet },
                { "a target with leftovers beside it", p.path ("swept.wav"), 0, "written:", [&]
                  {
                      EXPECT_FALSE (p.file (prefix + "0badf00d").exists());
                      for (const auto& kept : { "0BADF00D", "0badf00g", "0badf00d0" })
                          EXPECT_EQ (p.file (prefix + kept).loadFileAsString(), "not a render's") << kept;
                      EXPECT_TRUE (p.file (prefix + "1badf00d").isSymbolicLink());
                      EXPECT_EQ (p.file ("outside.wav").loadFileAsString(), "earlier");
                      EXPECT_TRUE (p.file (prefix + "2badf00d").exists());
                      EXPECT_EQ (p.file (prefix + "3badf00d").exists(), asRoot);
                  } },
            };

            for (const auto& c : cases)
            {
                if (! c.needs)
                    continue;
                SCOPED_TRACE (c.what);
                const auto run = runTool (host.program, arguments (host, "0.05", c.output), runner.options);
                EXPECT_EQ (run.exitCode, c.exitCode) << run.output;
                EXPECT_TRUE (run.output.contains (c.mentions)) << c.mentions << " in\n" << run.output;
                c.check();
            }
        }
}
} // namespace

TEST_F (RenderOutputFiles, OutputsAreFoundAsTheKernelFindsThemOnTheDefaultFileSystem)
{
    checkOutputsAreFoundAsTheKernelFindsThem (defaultFileSystem, user);
}

TEST_F (RenderOutputFiles, OutputsAreFoundAsTheKernelFindsThemOnATmpfs)
{
    if (! tmpfs())
        GTEST_SKIP() << "no tmpfs at /dev/shm";
    checkOutputsAreFoundAsTheKernelFindsThem (*tmpfs(), user);
}

// Where standard output goes is never replaced (the summary written to it would be lost), and a
// file-size limit (ulimit -f) is a refused output, with a message, not a death by SIGXFSZ: before
// rendering where the length is known, otherwise when the write meets it.
TEST_F (RenderOutputFiles, StandardOutputAndFileSizeLimitsAreRefusedWithAMessage)
{
    for (const auto& base : fileSystemFolders())
        for (const auto& runner : runners (user))
            for (const auto& host : hosts)
            {
                SCOPED_TRACE (host.name + (" as " + runner.name) + " in " + base.getFullPathName());
                Playground p (base, runner);
                const auto summary = p.write ("summary.txt", "kept");

                for (const auto& output : { juce::String ("/dev/stdout"), summary.getFullPathName() })
                {
                    SCOPED_TRACE (output);
                    auto options = runner.options;
                    options.standardOutput = ::open (summary.getFullPathName().toRawUTF8(), O_WRONLY | O_CLOEXEC);
                    ASSERT_GE (options.standardOutput, 0);
                    const auto run = runTool (host.program, arguments (host, "0.05", output), options);
                    ::close (options.standardOutput);
                    EXPECT_EQ (run.exitCode, 1) << run.output;
                    EXPECT_TRUE (run.output.contains (output + ": it is where this tool's standard output goes: it would be replaced, and what the tool "
                                                                "prints lost"))
                        << run.output;
                    EXPECT_EQ (summary.loadFileAsString(), "kept");
                }

                auto limited = runner.options;
                limited.fileSizeLimit = 16384;
                const auto run = runTool (host.program, arguments (host, "0.05", p.path ("limited.wav")), limited);
                EXPECT_EQ (run.exitCode, 3) << run.output;
                EXPECT_TRUE (run.output.contains ("cannot write " + p.path ("limited.wav")
                                                  + ": it needs 18.9 KB (19304 bytes), and the file-size limit (ulimit -f) is 16.0 KB (16384 bytes)"))
                    << run.output;
                EXPECT_FALSE (p.file ("limited.wav").exists());

                // A probe file's length is not known up front: its write meets the limit.
                if (host.lead.isEmpty())
                    continue;
                auto args = arguments (host, "0.05", p.path ("probed.wav"));
                args.addArray ({ "--probe", "Macro 1" });
                limited.fileSizeLimit = 32768; // the output fits, the probe file (about 60 KB) does not
                const auto probed = runTool (host.program, args, limited);
                EXPECT_EQ (probed.exitCode, 3) << probed.output;
                EXPECT_TRUE (probed.output.contains ("cannot write " + p.path ("probed.probe-47a9622b5dba4cdb9879c5a1bbbee4cf.csv") + ": File too large"))
                    << probed.output;
                EXPECT_FALSE (p.file ("probed.probe-47a9622b5dba4cdb9879c5a1bbbee4cf.csv").exists());
            }
}
