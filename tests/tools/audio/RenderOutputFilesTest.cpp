#include "AudioFiles.h"
#include "FileReplacement.h"
#include "support/TestFolder.h"
#include "support/ToolProcess.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <map>

// How both render hosts treat the file they write, run as a user runs them: what they refuse, what
// a replaced file keeps, and what a killed render leaves.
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
    const quorvane::test::ToolOptions asUser { user, false };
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
    const auto prefix = [this] (const juce::String& name)
    { return juce::String (quorvane::tools::FileReplacement::hiddenNamePrefix (folder.getChildFile (name))); };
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
            ToolProcess render (host.program, arguments (host, "3600", target), { std::nullopt, true });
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

        const auto planted = write (prefix ("out.wav") + "0badf00d", "left by a kill");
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
        // An hour of stereo float at 768 kHz, and the header's room.
        EXPECT_TRUE (run.output.contains ("cannot write " + output.getFullPathName()
                                          + ": it needs 20.6 GB (22118401024 bytes), and its file system has 1.0 MB (1048576 bytes) free"))
            << run.output;
    }
    EXPECT_FALSE (output.exists());
}
