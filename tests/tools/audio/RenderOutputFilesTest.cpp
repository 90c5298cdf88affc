#include "FileReplacement.h"
#include "RenderFilePlaygrounds.h"
#include "RenderHost.h"
#include "support/HungShare.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <tuple>

// How both render hosts treat the file they write, run as a user runs them: what they refuse, what
// a replaced file keeps, what a killed render leaves, and which file a name through links reaches.
namespace
{
using quorvane::test::ToolProcess;
using quorvane::test::accessControlList;
using quorvane::test::fileFlags;
using quorvane::test::noAclId;
using quorvane::test::ToolUser;
using quorvane::test::runTool;
using namespace quorvane::test::renderfiles;

mode_t modeOf (const juce::File& file)
{
    struct stat status {};
    ::stat (file.getFullPathName().toRawUTF8(), &status);
    return status.st_mode & 07777;
}

// A command that runs what follows it in a mount namespace of its own, or nothing where there is
// none. Root's keeps every user (a user namespace would map root alone).
juce::StringArray mountNamespace()
{
    const juce::StringArray userNamespace { "unshare", "--user", "--map-root-user", "--mount" };
    const juce::StringArray rootNamespace { "unshare", "--mount" };
    for (const auto& candidate : ::geteuid() == 0 ? std::array { rootNamespace, userNamespace } : std::array { userNamespace, rootNamespace })
    {
        auto probe = candidate;
        probe.add ("true");
        if (runTool ("/usr/bin/env", probe).exitCode == 0)
            return candidate;
    }
    return {};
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
    const auto namespaceCommand = mountNamespace();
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

            // A sticky folder that anyone may add to, of a third user's, with links to files and
            // folders in it, and links elsewhere that lead through them. Were the rule not kept,
            // every refused write here would land in the runner's own folder "private".
            if (asRoot)
            {
                p.folder ("stick", 01777, otherUser);
                p.folder ("private", 0700);
                for (const auto& [name, owner] : { std::pair ("planted", anotherUser), std::pair ("owners", otherUser), std::pair ("mine", runner.uid) })
                {
                    p.write (juce::String ("real/") + name + ".wav", "earlier");
                    p.link (juce::String ("stick/") + name + ".wav", p.path (juce::String ("real/") + name + ".wav"), owner);
                }
                p.link ("stick/plantedDir", p.path ("private"), anotherUser);
                p.link ("stick/ownersDir", p.path ("real/sub"), otherUser);
                p.link ("stick/mineDir", "../real/other", runner.uid);
                p.link ("stick/ownersHop", "plantedDir", otherUser);
                p.link ("hop", "stick/plantedDir");
                p.link ("through.wav", p.path ("stick/plantedDir/y.wav"));
            }

            auto flagsSet = p.setFlags (p.write ("append.wav", "earlier"), FS_APPEND_FL);
            flagsSet = p.setFlags (p.write ("immutable.wav", "earlier"), FS_IMMUTABLE_FL) && flagsSet;
            p.folder ("appending");
            p.write ("appending/out.wav", "earlier");
            flagsSet = p.setFlags (p.file ("appending"), FS_APPEND_FL) && flagsSet;
            p.folder ("frozen");
            flagsSet = p.setFlags (p.file ("frozen"), FS_IMMUTABLE_FL) && flagsSet;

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
            const auto privateIsEmpty = [&p] { return p.file ("private").getNumberOfChildFiles (juce::File::findFilesAndDirectories) == 0; };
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
                { "a file's name, then /.", p.path ("outside.wav") + "/.", 3,
                  "cannot write " + p.path ("outside.wav") + "/.: its folder " + p.path ("outside.wav") + ": " + juce::String (std::strerror (ENOTDIR)),
                  [&] { EXPECT_EQ (p.file ("outside.wav").loadFileAsString(), "earlier"); } },
                { "a folder's name, then /.", p.path ("real") + "/.", 1, p.path ("real") + "/.: it is a directory: the output must be a regular file",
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
                { "another user's link to a folder in a shared folder", p.path ("stick/plantedDir/out.wav"), 3,
                  "cannot write " + p.path ("stick/plantedDir/out.wav") + ": its folder " + p.path ("stick/plantedDir")
                      + " is a link that another user made in " + p.path ("stick") + ", a folder anyone may add to (as /tmp): such a link is not followed",
                  [&] { EXPECT_TRUE (privateIsEmpty()); }, asRoot },
                { "another user's folder link, then ..", p.path ("stick/plantedDir/../x.wav"), 3,
                  "is reached through " + p.path ("stick/plantedDir") + ", a link that another user made in " + p.path ("stick"), [&]
                  {
                      EXPECT_FALSE (p.file ("x.wav").exists()); // where private/.. leads
                      EXPECT_TRUE (privateIsEmpty());
                  },
                  asRoot },
                { "the user's own link to a file through another's folder link", p.path ("through.wav"), 3,
                  "its folder " + p.path ("stick/plantedDir") + " is a link that another user made in " + p.path ("stick"),
                  [&] { EXPECT_TRUE (privateIsEmpty()); }, asRoot },
                { "the user's own folder link to another's", p.path ("hop/z.wav"), 3,
                  "its folder " + p.path ("hop") + " is reached through " + p.path ("stick/plantedDir") + ", a link that another user made",
                  [&] { EXPECT_TRUE (privateIsEmpty()); }, asRoot },
                { "the shared folder's owner's link to another's", p.path ("stick/ownersHop/z.wav"), 3,
                  "is reached through " + p.path ("stick/plantedDir") + ", a link that another user made", [&] { EXPECT_TRUE (privateIsEmpty()); },
                  asRoot },
                { "another user's folder link, named through /proc", "/proc/self/root" + p.path ("stick/plantedDir/out.wav"), 3,
                  "is reached through " + p.path ("stick/plantedDir") + ", a link that another user made", [&] { EXPECT_TRUE (privateIsEmpty()); },
                  asRoot },
                { "the shared folder's owner's folder link", p.path ("stick/ownersDir/y.wav"), 0, "written:",
                  [&] { EXPECT_TRUE (isWavOf2400Samples (p.file ("real/sub/y.wav"))); }, asRoot },
                { "the user's own folder link in a shared folder", p.path ("stick/mineDir/y.wav"), 0, "written:",
                  [&] { EXPECT_TRUE (isWavOf2400Samples (p.file ("real/other/y.wav"))); }, asRoot },
                { "a folder named through /proc's link to the root", "/proc/self/root" + p.path ("real/root.wav"), 0, "written:",
                  [&] { EXPECT_TRUE (isWavOf2400Samples (p.file ("real/root.wav"))); } },
                { "a new file in an append-only folder", p.path ("appending/new.wav"), 0, "written:", [&]
                  {
                      EXPECT_TRUE (isWavOf2400Samples (p.file ("appending/new.wav")));
                      EXPECT_EQ (p.file ("appending").findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no).size(), 2);
                  },
                  flagsSet },
                { "a new file in an immutable folder", p.path ("frozen/new.wav"), 3,
                  "cannot write " + p.path ("frozen/new.wav") + ": its folder " + p.path ("frozen") + " is immutable (chattr +i): no file may be made in it",
                  [&] { EXPECT_EQ (p.file ("frozen").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0); }, flagsSet },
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

// A standard output nobody reads any more (a pipe into `head` that has ended) ends no render: the
// summary is lost, the output is written.
TEST_F (RenderOutputFiles, AStandardOutputNobodyReadsEndsNoRender)
{
    for (const auto& host : hosts)
    {
        SCOPED_TRACE (host.name);
        int ends[2];
        ASSERT_EQ (::pipe2 (ends, O_CLOEXEC), 0);
        ::close (ends[0]);
        const auto output = folder.getChildFile (juce::String ("unread-") + host.name + ".wav");
        const auto run = runTool (host.program, arguments (host, "0.05", output), { .standardOutput = ends[1] });
        ::close (ends[1]);
        EXPECT_EQ (run.exitCode, 0) << run.output;
        EXPECT_TRUE (isWavOf2400Samples (output)) << run.output;
    }
}

// Where standard output goes is never replaced (the summary written to it would be lost), and a
// file-size limit (ulimit -f) is a refused output, with a message, not a death by SIGXFSZ: before
// rendering where the length is known, otherwise when the write meets it.
TEST_F (RenderOutputFiles, StandardOutputAndFileSizeLimitsAreRefusedWithAMessage)
{
    inEveryPlayground (user, [&] (Playground& p, const Runner& runner, const Host& host, const juce::File&)
    {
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

        // A probe file's length is not known up front: its write meets the limit, and the output,
        // written whole by then, does not take its place either: an earlier one stays as it was.
        if (host.lead.isEmpty())
            return;
        auto args = arguments (host, "0.05", p.path ("probed.wav"));
        args.addArray ({ "--probe", "Macro 1" });
        limited.fileSizeLimit = 32768; // the output fits, the probe file (about 60 KB) does not
        for (const auto earlier : { false, true })
        {
            SCOPED_TRACE (earlier ? "over an earlier output" : "no earlier output");
            if (earlier)
                p.write ("probed.wav", "an earlier render");
            const auto probed = runTool (host.program, args, limited);
            EXPECT_EQ (probed.exitCode, 3) << probed.output;
            EXPECT_TRUE (probed.output.contains ("cannot write " + p.path ("probed.probe-47a9622b5dba4cdb9879c5a1bbbee4cf.csv") + ": File too large"))
                << probed.output;
            EXPECT_FALSE (probed.output.contains ("written:")) << probed.output;
            EXPECT_FALSE (p.file ("probed.probe-47a9622b5dba4cdb9879c5a1bbbee4cf.csv").exists());
            if (earlier)
                EXPECT_EQ (p.file ("probed.wav").loadFileAsString(), "an earlier render");
            else
                EXPECT_FALSE (p.file ("probed.wav").exists());
        }
    });
}

namespace
{
// Every extended attribute a file has that the tests may see, with its value.
std::map<std::string, std::string> attributesOf (const juce::File& file)
{
    std::map<std::string, std::string> found;
    const auto path = file.getFullPathName().toStdString();
    char names[4096], value[4096];
    const auto length = ::llistxattr (path.c_str(), names, sizeof (names));
    for (auto* name = names; length > 0 && name < names + length; name += std::strlen (name) + 1)
        if (const auto size = ::lgetxattr (path.c_str(), name, value, sizeof (value)); size >= 0)
            found[name] = std::string (value, (size_t) size);
    return found;
}

bool setAttribute (const juce::File& file, const char* name, const std::string& value)
{
    return ::lsetxattr (file.getFullPathName().toRawUTF8(), name, value.data(), value.size(), 0) == 0;
}

bool isFullRoot (const Runner& runner) { return runner.uid == 0 && ! (runner.options.user && runner.options.user->withoutCapabilities); }
} // namespace

// A replaced output keeps what writing into it keeps: its access control list (one that keeps a
// user out still does), its other extended attributes, its set-group-ID bit (the set-user-ID bit as
// a write leaves it: kept by root only) and its file flags. A set-group-ID file whose group the
// user cannot give a new file is refused before rendering and left as it was. A new file in a
// folder with a default access control list gets what shell redirection gives a file there.
TEST_F (RenderOutputFiles, ReplacedOutputKeepsItsAccessControlListAttributesAndFlags)
{
    const auto asRoot = ::geteuid() == 0; // to make files of another group
    juce::StringArray lacking;
    inEveryPlayground (user, [&] (Playground& p, const Runner& runner, const Host& host, const juce::File& base)
    {
        const auto keptOut = runner.uid == 0 ? 65534u : (std::uint32_t) otherUser;

        const auto kept = p.write ("kept.wav", "earlier");
        ASSERT_EQ (::chmod (kept.getFullPathName().toRawUTF8(), 06644), 0);
        if (! setAttribute (kept, "system.posix_acl_access",
                            accessControlList ({ { ACL_USER_OBJ, 6, noAclId }, { ACL_USER, 0, keptOut }, { ACL_GROUP_OBJ, 4, noAclId },
                                                 { ACL_MASK, 4, noAclId }, { ACL_OTHER, 4, noAclId } }))
            || ! setAttribute (kept, "user.take", "3"))
        {
            lacking.addIfNotAlreadyThere (base.getFullPathName() + " keeps no access control lists or user attributes");
            return;
        }
        if (isFullRoot (runner)) // only root sees them
        {
            EXPECT_TRUE (setAttribute (kept, "trusted.origin", "studio"));
        }
        const auto flagsKept = p.setFlags (kept, FS_NODUMP_FL | FS_NOATIME_FL);
        if (! flagsKept)
            lacking.addIfNotAlreadyThere (base.getFullPathName() + " keeps no file flags");
        const auto attributes = attributesOf (kept);

        const auto run = runTool (host.program, arguments (host, "0.05", kept), runner.options);
        ASSERT_EQ (run.exitCode, 0) << run.output;
        EXPECT_TRUE (isWavOf2400Samples (kept));
        EXPECT_EQ (attributesOf (kept), attributes);
        EXPECT_EQ (modeOf (kept), isFullRoot (runner) ? 06644u : 02644u);
        if (flagsKept)
        {
            EXPECT_EQ (fileFlags (kept) & (FS_NODUMP_FL | FS_NOATIME_FL), FS_NODUMP_FL | FS_NOATIME_FL);
        }

        // Of a group that only root may give.
        if (asRoot)
        {
            const auto foreign = p.write ("foreign.wav", "earlier");
            ASSERT_EQ (::lchown (foreign.getFullPathName().toRawUTF8(), runner.uid, otherUser), 0);
            ASSERT_EQ (::chmod (foreign.getFullPathName().toRawUTF8(), 02664), 0);
            const auto refused = runTool (host.program, arguments (host, "0.05", foreign), runner.options);
            if (isFullRoot (runner))
            {
                EXPECT_EQ (refused.exitCode, 0) << refused.output;
                EXPECT_EQ (modeOf (foreign), 02664u);
            }
            else
            {
                EXPECT_EQ (refused.exitCode, 3) << refused.output;
                EXPECT_TRUE (refused.output.contains ("cannot write " + foreign.getFullPathName() + ": it is set-group-ID for its group (group "
                                                      + juce::String (otherUser) + "), which this user cannot give a new file: "
                                                      + juce::String (std::strerror (EPERM)) + "; the file is left as it was"))
                    << refused.output;
                EXPECT_EQ (foreign.loadFileAsString(), "earlier");
            }
            struct stat status {};
            ASSERT_EQ (::stat (foreign.getFullPathName().toRawUTF8(), &status), 0);
            EXPECT_EQ (status.st_gid, otherUser);
        }

        // A new file, beside one that shell redirection made.
        const auto inheriting = p.folder ("inheriting");
        ASSERT_TRUE (setAttribute (inheriting, "system.posix_acl_default",
                                   accessControlList ({ { ACL_USER_OBJ, 6, noAclId }, { ACL_USER, 0, keptOut }, { ACL_GROUP_OBJ, 4, noAclId },
                                                        { ACL_MASK, 4, noAclId }, { ACL_OTHER, 0, noAclId } })));
        const auto redirected = runTool ("/bin/sh", { "-c", ": > \"$0\"", p.path ("inheriting/redirected.wav") }, runner.options);
        ASSERT_EQ (redirected.exitCode, 0) << redirected.output;
        const auto fresh = runTool (host.program, arguments (host, "0.05", p.path ("inheriting/new.wav")), runner.options);
        ASSERT_EQ (fresh.exitCode, 0) << fresh.output;
        EXPECT_EQ (attributesOf (p.file ("inheriting/new.wav")), attributesOf (p.file ("inheriting/redirected.wav")));
        EXPECT_EQ (modeOf (p.file ("inheriting/new.wav")), modeOf (p.file ("inheriting/redirected.wav")));
    });
    if (! lacking.isEmpty())
        GTEST_SKIP() << lacking.joinIntoString ("; ");
}

// In an append-only folder, where a name once made stays, a new output is named only once it is
// whole: a render killed while it writes leaves nothing there, and the next one writes the file.
TEST_F (RenderOutputFiles, NewOutputInAnAppendOnlyFolderIsNamedOnlyWhenWhole)
{
    juce::StringArray lacking;
    inEveryPlayground (user, [&] (Playground& p, const Runner& runner, const Host& host, const juce::File& base)
    {
        const auto appending = p.folder ("appending");
        if (! p.setFlags (appending, FS_APPEND_FL))
        {
            lacking.addIfNotAlreadyThere ("chattr +a in " + base.getFullPathName() + " needs root (CAP_LINUX_IMMUTABLE) and a file system that keeps it");
            return;
        }
        const auto output = p.path ("appending/new.wav");
        {
            auto options = runner.options;
            options.terminal = true;
            ToolProcess render (host.program, arguments (host, "3600", output), options);
            ASSERT_TRUE (render.waitForOutput ("rendering: ")) << render.output; // its output file is open
            render.kill (SIGKILL);
            render.finish();
            EXPECT_TRUE (render.endedBy (SIGKILL)) << render.output;
        }
        EXPECT_EQ (appending.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);

        const auto run = runTool (host.program, arguments (host, "0.05", output), runner.options);
        ASSERT_EQ (run.exitCode, 0) << run.output;
        EXPECT_TRUE (isWavOf2400Samples (p.file ("appending/new.wav")));
        EXPECT_EQ (appending.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    });
    if (! lacking.isEmpty())
        GTEST_SKIP() << lacking.joinIntoString ("; ");
}

namespace
{
// What runs a command as the runner, from a process of the tests' own user.
juce::StringArray becoming (const Runner& runner)
{
    juce::StringArray args;
    if (const auto& other = runner.options.user; other && other->switchesUser())
        args.addArray ({ "setpriv", "--reuid", juce::String (other->uid), "--regid", juce::String (other->gid), "--clear-groups" });
    else if (other && other->withoutCapabilities)
        args.addArray ({ "setpriv", "--bounding-set", "-all", "--inh-caps", "-all" });
    return args;
}
} // namespace

// A name through /proc's link to the working folder writes the file in the folder it leads to;
// the link itself is a folder. A file mounted over the output (mount --bind, in a mount namespace
// of the test's own) is found before rendering, and both files stay as they were.
TEST_F (RenderOutputFiles, WorkingFolderLinkAndMountedOutputs)
{
    const auto namespaceCommand = mountNamespace();
    for (const auto& runner : runners (user))
        for (const auto& host : hosts)
        {
            SCOPED_TRACE (host.name + (" as " + runner.name));
            Playground p (defaultFileSystem, runner);
            for (const auto& [output, exitCode, mentions] :
                 { std::tuple (juce::String ("/proc/self/cwd/cwd.wav"), 0, juce::String ("written:")),
                   std::tuple (juce::String ("/proc/self/cwd"), 1, juce::String ("/proc/self/cwd: it is a directory: the output must be a regular file")) })
            {
                auto args = juce::StringArray { "-c", "cd \"$0\" && exec \"$@\"", p.root.getFullPathName(), host.program };
                args.addArray (arguments (host, "0.05", output));
                const auto run = runTool ("/bin/sh", args, runner.options);
                EXPECT_EQ (run.exitCode, exitCode) << run.output;
                EXPECT_TRUE (run.output.contains (mentions)) << mentions << " in\n" << run.output;
            }
            EXPECT_TRUE (isWavOf2400Samples (p.file ("cwd.wav")));

            if (namespaceCommand.isEmpty())
                continue;
            const auto mounted = p.write ("mounted.wav", "earlier");
            const auto source = p.write ("source.wav", "mounted there");
            auto args = namespaceCommand;
            args.addArray ({ "sh", "-c", "mount --bind \"$0\" \"$1\" && shift && exec \"$@\"", source.getFullPathName(), mounted.getFullPathName() });
            args.addArray (becoming (runner));
            args.add (host.program);
            args.addArray (arguments (host, "0.05", mounted));
            const auto run = runTool ("/usr/bin/env", args);
            EXPECT_EQ (run.exitCode, 3) << run.output;
            EXPECT_TRUE (run.output.contains ("cannot write " + mounted.getFullPathName()
                                              + ": a file is mounted there (as by mount --bind), and no other file may take its place; it is left as it was"))
                << run.output;
            EXPECT_EQ (mounted.loadFileAsString(), "earlier");
            EXPECT_EQ (source.loadFileAsString(), "mounted there");
        }
    if (namespaceCommand.isEmpty())
        GTEST_SKIP() << "no mount namespace to mount a file over the output in";
}

// A relative name is found from the working folder itself, as shell redirection finds it, never
// from the folder's name, and so is a name through /proc's link to it (which the VST3 host keeps
// leading there, though the framework changes the working folder while it loads the module): a
// working folder whose parent the user may not search, or deeper than the kernel names, gets the
// file as `>` gets it; one that was removed gets nothing anywhere (`>` finds no folder either).
// Messages and the summary name the output as typed.
TEST_F (RenderOutputFiles, RelativeOutputsAreFoundFromTheWorkingFolderItself)
{
    const auto removedName = "removed-" + juce::String ((juce::int64) ::getpid()) + ".wav"; // a name that is nowhere else
    for (const auto& runner : runners (user))
        for (const auto& host : hosts)
        {
            SCOPED_TRACE (host.name + (" as " + runner.name));
            Playground p (defaultFileSystem, runner);
            p.folder ("here");
            p.write ("here/file.wav", "earlier");
            const OpenFolder here (p.file ("here"));
            WorkingFoldersNotFoundByName folders (p);
            const auto& [open, gone, deep] = std::tie (folders.open, folders.gone, folders.deep);
            deep.willHold ("deep.wav");
            deep.willHold ("procdeep.wav");
            const auto nowhere = [&] (const juce::String& name)
            {
                EXPECT_FALSE (p.file (name).exists());
                EXPECT_FALSE (juce::File ("/" + name).exists()); // where its name's text led
                EXPECT_FALSE (quorvane::render::builtPluginBundle().getSiblingFile (name).exists()); // the framework's working folder
            };

            struct Case
            {
                const char* what;
                int workingFolder;
                juce::String output;
                int exitCode;
                juce::String mentions;
                bool redirectionWrites; // whether `>` writes the same name there
                std::function<void()> check;
            };
            const Case cases[] = {
                { "a folder whose parent the user may not search", open.fd, "open.wav", 0, " open.wav\n", true, [&]
                  {
                      folders.openParent();
                      EXPECT_TRUE (isWavOf2400Samples (p.file ("closed/open/open.wav")));
                      folders.closeParent();
                  } },
                { "a folder deeper than the kernel names", deep.deepest(), "deep.wav", 0, " deep.wav\n", true,
                  [&] { EXPECT_TRUE (isWavOf2400Samples (deep.file ("deep.wav"))); } },
                { "a removed folder", gone.fd, removedName, 3, "cannot write " + removedName + ": the working folder was removed: nothing can be made in it",
                  false, [&] { nowhere (removedName); } },
                { "/proc's link to a folder whose parent the user may not search", open.fd, "/proc/self/cwd/procopen.wav", 0, "written:", true, [&]
                  {
                      folders.openParent();
                      EXPECT_TRUE (isWavOf2400Samples (p.file ("closed/open/procopen.wav")));
                      folders.closeParent();
                  } },
                { "/proc's link to a folder deeper than the kernel names", deep.deepest(), "/proc/self/cwd/procdeep.wav", 0, "written:", true,
                  [&] { EXPECT_TRUE (isWavOf2400Samples (deep.file ("procdeep.wav"))); } },
                { "/proc's link to a removed folder", gone.fd, "/proc/self/cwd/" + removedName, 3,
                  "cannot write /proc/self/cwd/" + removedName + ": its folder /proc/self/cwd was removed: nothing can be made in it", false,
                  [&] { nowhere (removedName); } },
                { "a file's name, then /.", here.fd, "file.wav/.", 3,
                  "cannot write file.wav/.: its folder file.wav: " + juce::String (std::strerror (ENOTDIR)), false,
                  [&] { EXPECT_EQ (p.file ("here/file.wav").loadFileAsString(), "earlier"); } },
            };

            for (const auto& c : cases)
            {
                SCOPED_TRACE (c.what);
                auto options = runner.options;
                options.workingFolder = c.workingFolder;
                const auto run = runTool (host.program, arguments (host, "0.05", c.output), options);
                EXPECT_EQ (run.exitCode, c.exitCode) << run.output;
                EXPECT_TRUE (run.output.contains (c.mentions)) << c.mentions << " in\n" << run.output;
                c.check();

                const auto redirected = runTool ("/bin/sh", { "-c", ": > \"$0\"", c.output }, options);
                EXPECT_EQ (redirected.exitCode == 0, c.redirectionWrites) << redirected.output;
            }
        }
}

// The user works in a folder "shared" inside another user's folder, whose owner keeps exchanging it
// with a link of theirs to the user's private folder. Each render walks its relative name from the
// working folder itself, so every file lands in the folder the render started in, and none in the
// private one, however the swaps fall; the summary names it as typed.
TEST_F (RenderOutputFiles, RelativeOutputsStayInAWorkingFolderSwappedForALink)
{
    constexpr int rendersEach = 12; // about a third landed in the private folder when its name was walked
    for (const auto& runner : runners (user))
        for (const auto& host : hosts)
        {
            SCOPED_TRACE (host.name + (" as " + runner.name));
            renderInAWorkingFolderSwappedForALink (
                runner, host, rendersEach, [] (Playground&) {}, [&host] (const juce::String& output) { return arguments (host, "0.05", output); },
                [] (const juce::String& output, const quorvane::test::ToolRun& run)
                {
                    // As typed: any folder's name may lead elsewhere by the time it is read.
                    EXPECT_TRUE (run.output.contains (" " + output + "\n")) << run.output;
                });
        }
}

// Some FUSE servers and network file systems report no links for folders (and files) that are
// there: a folder on such a share (the suite's own FUSE server, as one) is written as `>` writes
// it, by name and from the working folder, a new output and a replaced one. Only the kernel says
// a folder was removed.
TEST_F (RenderOutputFiles, AFolderReportingNoLinksIsWrittenAsRedirectionWrites)
{
    for (const auto& runner : runners (user))
    {
        Playground p (defaultFileSystem, runner);
        const auto files = p.folder ("files");
        quorvane::test::HungShare share (files, { "--writable", "--no-links" });
        if (! share.isAvailable())
            GTEST_SKIP() << "no FUSE share: " << share.whyNot();
        struct stat status {};
        ASSERT_EQ (::stat (share.path ({}).toRawUTF8(), &status), 0);
        ASSERT_EQ (status.st_nlink, 0u);
        const OpenFolder shared (juce::File (share.path ({})));
        auto fromShare = runner.options;
        fromShare.workingFolder = shared.fd;

        const auto redirected = runTool ("/bin/sh", { "-c", ": > \"$0\"", share.path ("redirected.wav") }, runner.options);
        EXPECT_EQ (redirected.exitCode, 0) << redirected.output;
        for (const auto& host : hosts)
            for (const auto& [what, output, options] : { std::tuple ("a new file by name", share.path ("named.wav"), runner.options),
                                                         std::tuple ("the same file, replaced", share.path ("named.wav"), runner.options),
                                                         std::tuple ("a relative name", juce::String ("relative.wav"), fromShare) })
            {
                SCOPED_TRACE (host.name + (" as " + runner.name) + ": " + what);
                files.getChildFile ("relative.wav").deleteFile();
                const auto run = runTool (host.program, arguments (host, "0.05", output), options);
                EXPECT_EQ (run.exitCode, 0) << run.output;
                EXPECT_TRUE (isWavOf2400Samples (files.getChildFile (output.fromLastOccurrenceOf ("/", false, false))));
            }
        EXPECT_EQ (files.findChildFiles (juce::File::findFiles, false, "*").size(), 3); // nothing left beside them
    }
}

// Where a folder gives every new file a flag that only a privileged process may take off (ext4's
// +j, data journalling, which this machine's root cannot set either; the suite's FUSE server stands
// in for it), a replaced file that lacked it has it, as a file `>` makes there has: the render is
// not refused, and the summary says so.
TEST_F (RenderOutputFiles, AFlagOnlyPrivilegeTakesOffIsLeftAndToldOf)
{
    for (const auto& runner : runners (user))
    {
        Playground p (defaultFileSystem, runner);
        const auto files = p.folder ("files");
        quorvane::test::HungShare share (files, { "--writable", "--journal-data" });
        if (! share.isAvailable())
            GTEST_SKIP() << "no FUSE share: " << share.whyNot();
        const juce::File output (share.path ("earlier.wav"));
        for (const auto& host : hosts)
        {
            SCOPED_TRACE (host.name + (" as " + runner.name));
            output.deleteFile();
            const auto earlier = p.write ("files/earlier.wav", "earlier"); // made beside the share: it has no flags
            ASSERT_EQ (fileFlags (output), 0);
            const auto run = runTool (host.program, arguments (host, "0.05", output), runner.options);
            EXPECT_EQ (run.exitCode, 0) << run.output;
            EXPECT_TRUE (run.output.contains (" " + output.getFullPathName()
                                              + " (it has file flags (chattr +j) that the earlier file lacked: its folder gives them to every new "
                                                "file, and only a privileged process may take them off)\n"))
                << run.output;
            EXPECT_TRUE (isWavOf2400Samples (earlier));
            EXPECT_EQ (fileFlags (output), FS_JOURNAL_DATA_FL);
        }
    }
}

// A replaced file gains and loses nothing silently. The flags of a file the user may write but not
// read are kept, and what a folder gives any new file there (a default access control list,
// inherited flags) is not given to the replacement of a file that lacked it: the replacement has
// exactly the earlier file's attributes, flags and permissions, as a file written into keeps them.
TEST_F (RenderOutputFiles, AReplacedFileGainsAndLosesNothing)
{
    const auto asRoot = ::geteuid() == 0; // to make another user's file
    constexpr int keptFlags = FS_NOATIME_FL | FS_SYNC_FL | FS_NOCOW_FL;
    juce::StringArray lacking;
    inEveryPlayground (user, [&] (Playground& p, const Runner& runner, const Host& host, const juce::File& base)
    {
        // Another user's, which the runner may only write (or, without another user, the runner's own).
        const auto writeOnly = p.write ("writeonly.wav", "earlier", asRoot ? std::optional<uid_t> (otherUser) : std::nullopt);
        ASSERT_EQ (::chmod (writeOnly.getFullPathName().toRawUTF8(), asRoot ? 0602 : 0200), 0);
        auto flags = 0;
        for (const auto flag : { FS_NOATIME_FL, FS_SYNC_FL })
            flags |= p.setFlags (writeOnly, flags | flag) ? flag : 0;
        if (flags == 0)
            lacking.addIfNotAlreadyThere (base.getFullPathName() + " keeps no file flags");

        // A folder that gives new files an access control list and, where its file system passes
        // them on, flags; and a file in it that has neither.
        const auto inheriting = p.folder ("inheriting");
        const auto plain = p.write ("inheriting/plain.wav", "earlier");
        ASSERT_EQ (::chmod (plain.getFullPathName().toRawUTF8(), 0640), 0);
        if (! setAttribute (inheriting, "system.posix_acl_default",
                            accessControlList ({ { ACL_USER_OBJ, 6, noAclId }, { ACL_USER, 6, otherUser }, { ACL_GROUP_OBJ, 4, noAclId },
                                                 { ACL_MASK, 6, noAclId }, { ACL_OTHER, 0, noAclId } })))
            lacking.addIfNotAlreadyThere (base.getFullPathName() + " keeps no access control lists");
        auto folderFlags = 0;
        for (const auto flag : { FS_NOATIME_FL, FS_NOCOW_FL })
            folderFlags |= p.setFlags (inheriting, folderFlags | flag) ? flag : 0;
        const auto plainAttributes = attributesOf (plain);
        const auto plainFlags = quorvane::test::fileFlags (plain) & keptFlags;

        for (const auto& output : { writeOnly, plain })
        {
            const auto run = runTool (host.program, arguments (host, "0.05", output), runner.options);
            EXPECT_EQ (run.exitCode, 0) << run.output;
            if (asRoot || output != writeOnly) // the tests' own user may not read it either
            {
                EXPECT_TRUE (isWavOf2400Samples (output));
            }
        }
        EXPECT_EQ (fileFlags (writeOnly) & keptFlags, flags);
        EXPECT_EQ (modeOf (writeOnly), asRoot ? 0602u : 0200u);
        EXPECT_EQ (attributesOf (plain), plainAttributes);
        EXPECT_EQ (fileFlags (plain) & keptFlags, plainFlags);
        EXPECT_EQ (modeOf (plain), 0640u);

        // A user.* attribute is read only by a user who may read the file: one who may only write
        // it cannot keep it, and is told why, the file left as it was.
        const auto attributed = p.write ("attributed.wav", "earlier", asRoot ? std::optional<uid_t> (otherUser) : std::nullopt);
        if (! setAttribute (attributed, "user.take", "3"))
        {
            lacking.addIfNotAlreadyThere (base.getFullPathName() + " keeps no user attributes");
            return;
        }
        ASSERT_EQ (::chmod (attributed.getFullPathName().toRawUTF8(), asRoot ? 0602 : 0200), 0);
        const auto run = runTool (host.program, arguments (host, "0.05", attributed), runner.options);
        if (isFullRoot (runner))
        {
            EXPECT_EQ (run.exitCode, 0) << run.output;
            EXPECT_EQ (attributesOf (attributed)["user.take"], "3");
        }
        else
        {
            EXPECT_EQ (run.exitCode, 3) << run.output;
            EXPECT_TRUE (run.output.contains ("cannot write " + attributed.getFullPathName()
                                              + ": its extended attribute user.take cannot be read by a user who may write the file but not read "
                                                "it, and a new file in its place would not have it; the file is left as it was"))
                << run.output;
            ::chmod (attributed.getFullPathName().toRawUTF8(), 0600);
            EXPECT_EQ (attributed.loadFileAsString(), "earlier");
        }
    });
    if (! lacking.isEmpty())
        GTEST_SKIP() << lacking.joinIntoString ("; ");
}
