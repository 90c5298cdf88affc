#include "FileReplacement.h"
#include "support/FileAttributes.h"
#include "support/SampleFileFixtures.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <optional>

namespace quorvane::tools
{
namespace
{
    using tarvex::test::TemporaryFolder;
    using Naming = FileReplacement::Naming;

    juce::StringArray namesIn (const juce::File& folder)
    {
        juce::StringArray names;
        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*"))
            names.add (file.getFileName());
        names.sort (false);
        return names;
    }

    mode_t modeOf (const juce::File& file)
    {
        struct stat status {};
        ::stat (file.getFullPathName().toRawUTF8(), &status);
        return status.st_mode & 07777;
    }

    mode_t newFileMode()
    {
        const auto mask = ::umask (022);
        ::umask (mask);
        return 0666 & ~mask;
    }

    // Writes text into a new replacement of target and commits it.
    juce::String replace (const juce::File& target, const juce::String& text, Naming naming)
    {
        juce::String error;
        auto replacement = FileReplacement::create (OutputPath (target), 0, error, naming);
        if (replacement == nullptr)
            return error;
        {
            auto stream = replacement->createStream();
            *stream << text;
            stream->flush();
            if (stream->failed())
                return stream->getError();
        }
        return replacement->commit (error) ? juce::String() : error;
    }

    const Naming namings[] { Naming::unnamedWherePossible, Naming::hidden };
    const char* nameOf (Naming naming) { return naming == Naming::hidden ? "hidden" : "unnamed"; }
} // namespace

// A replaced file keeps its permissions (a private file stays private), a new one gets the
// permissions the umask gives, and any name the file system takes works, the longest included.
TEST (FileReplacement, KeepsPermissionsAndTakesTheLongestNames)
{
    for (const auto naming : namings)
    {
        SCOPED_TRACE (nameOf (naming));
        const TemporaryFolder folder;
        const auto privateFile = folder.write ("private.wav", juce::MemoryBlock ("earlier", 7));
        ASSERT_EQ (::chmod (privateFile.getFullPathName().toRawUTF8(), 0640), 0);
        const auto longest = folder.folder.getChildFile (juce::String::repeatedString ("n", 251) + ".wav");

        for (const auto& target : { privateFile, longest, folder.folder.getChildFile ("new.wav") })
        {
            SCOPED_TRACE (target.getFileName().substring (0, 20));
            ASSERT_EQ (replace (target, "replaced", naming), "");
            EXPECT_EQ (target.loadFileAsString(), "replaced");
        }
        EXPECT_EQ (modeOf (privateFile), 0640u);
        EXPECT_EQ (modeOf (longest), newFileMode());
        EXPECT_EQ (namesIn (folder.folder).size(), 3);
    }
}

// Root keeps the owner of the file it replaces, as writing into the file would.
TEST (FileReplacement, KeepsTheOwnerWhereTheUserMaySetIt)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may give a file to another user";
    const TemporaryFolder folder;
    const auto target = folder.write ("theirs.wav", juce::MemoryBlock ("earlier", 7));
    ASSERT_EQ (::chown (target.getFullPathName().toRawUTF8(), 65534, 65534), 0);
    ASSERT_EQ (::chmod (target.getFullPathName().toRawUTF8(), 0600), 0);

    for (const auto naming : namings)
    {
        SCOPED_TRACE (nameOf (naming));
        ASSERT_EQ (replace (target, "replaced", naming), "");
        struct stat status {};
        ASSERT_EQ (::stat (target.getFullPathName().toRawUTF8(), &status), 0);
        EXPECT_EQ (status.st_uid, 65534u);
        EXPECT_EQ (status.st_gid, 65534u);
        EXPECT_EQ (status.st_mode & 07777, 0600u);
    }
}

// An output that cannot fit in its file system's free space is refused before anything is
// written, with what it needs and what there is.
TEST (FileReplacement, RefusesWhatCannotFitTheFreeSpace)
{
    const TemporaryFolder folder;
    struct statvfs space {};
    ASSERT_EQ (::statvfs (folder.folder.getFullPathName().toRawUTF8(), &space), 0);
    const auto available = (juce::int64) space.f_bavail * (juce::int64) space.f_frsize;

    juce::String error;
    const auto target = folder.folder.getChildFile ("huge.wav");
    EXPECT_EQ (FileReplacement::create (OutputPath (target), available + ((juce::int64) 1 << 30), error), nullptr);
    EXPECT_TRUE (error.contains ("cannot write " + target.getFullPathName() + ": it needs ")) << error;
    EXPECT_TRUE (error.contains (" bytes), and its file system has ")) << error;
    EXPECT_TRUE (error.endsWith (" free")) << error;
    EXPECT_TRUE (namesIn (folder.folder).isEmpty());

    EXPECT_NE (FileReplacement::create (OutputPath (target), 1 << 20, error), nullptr) << error;
}

// A render killed while it writes leaves nothing when its file has no name; a hidden file it
// leaves is removed by the next replacement of the same target, but not one that a live render
// still writes, nor one of another target.
TEST (FileReplacement, WhatAKilledWriterLeftIsRemovedByTheNextOne)
{
    for (const auto naming : namings)
    {
        SCOPED_TRACE (nameOf (naming));
        const TemporaryFolder folder;
        const auto target = folder.write ("out.wav", juce::MemoryBlock ("earlier", 7));
        const auto otherTargets = folder.write (juce::String (FileReplacement::hiddenNamePrefix ("other.wav")) + "0badf00d",
                                                juce::MemoryBlock ("x", 1));
        const auto before = namesIn (folder.folder);

        // The killed writer: it reports whether its file has a name, then waits to be killed.
        int ready[2];
        ASSERT_EQ (::pipe (ready), 0);
        const auto child = ::fork();
        ASSERT_GE (child, 0);
        if (child == 0)
        {
            juce::String error;
            auto replacement = FileReplacement::create (OutputPath (target), 0, error, naming);
            auto stream = replacement != nullptr ? replacement->createStream() : nullptr;
            if (stream != nullptr)
            {
                *stream << juce::String::repeatedString ("half-written ", 10000);
                stream->flush();
            }
            const char state = replacement == nullptr ? 'x' : replacement->isUnnamed() ? 'u' : 'h';
            if (::write (ready[1], &state, 1) == 1)
                ::pause();
            ::_exit (1);
        }
        ::close (ready[1]);
        char state = 0;
        ASSERT_EQ (::read (ready[0], &state, 1), 1);
        ::close (ready[0]);
        ASSERT_NE (state, 'x');
        ::kill (child, SIGKILL);
        int status = 0;
        ASSERT_EQ (::waitpid (child, &status, 0), child);

        const auto afterKill = namesIn (folder.folder);
        if (state == 'u')
        {
            EXPECT_EQ (afterKill, before); // nothing left at all
            continue;
        }
        ASSERT_EQ (naming, Naming::hidden);
        ASSERT_EQ (afterKill.size(), before.size() + 1);
        EXPECT_EQ (target.loadFileAsString(), "earlier");

        juce::String error;
        const auto live = FileReplacement::create (OutputPath (target), 0, error, naming);
        ASSERT_NE (live, nullptr) << error;
        EXPECT_EQ (namesIn (folder.folder).size(), before.size() + 1); // the leftover went, the live one came
        ASSERT_EQ (replace (target, "replaced", naming), ""); // and the live one stays while it lives
        EXPECT_EQ (namesIn (folder.folder).size(), before.size() + 1);
        EXPECT_EQ (target.loadFileAsString(), "replaced");
        EXPECT_TRUE (otherTargets.existsAsFile());
    }
}
} // namespace quorvane::tools

namespace quorvane::tools
{
// Either way of naming the new file replaces the file a link leads to, found from the link's own
// folder (not by joining texts), and leaves nothing else in either folder.
TEST (FileReplacement, ReplacesTheFileALinkLeadsToWhicheverTheNaming)
{
    for (const auto naming : namings)
    {
        SCOPED_TRACE (nameOf (naming));
        const TemporaryFolder folder;
        for (const auto* name : { "real", "real/sub", "real/other", "other" })
            ASSERT_TRUE (folder.folder.getChildFile (name).createDirectory());
        const auto target = folder.write ("real/other/x.wav", juce::MemoryBlock ("earlier", 7));
        ASSERT_EQ (::symlink ("real/sub", folder.path ("alias").toRawUTF8()), 0);
        ASSERT_EQ (::symlink ("../other/x.wav", folder.path ("real/sub/link.wav").toRawUTF8()), 0);

        juce::String error;
        auto replacement = FileReplacement::create (OutputPath (folder.path ("alias") + "/link.wav"), 0, error, naming);
        ASSERT_NE (replacement, nullptr) << error;
        {
            auto stream = replacement->createStream();
            *stream << "replaced";
        }
        ASSERT_TRUE (replacement->commit (error)) << error;
        EXPECT_EQ (target.loadFileAsString(), "replaced");
        EXPECT_EQ (namesIn (folder.folder.getChildFile ("real/other")), juce::StringArray { "x.wav" });
        EXPECT_TRUE (namesIn (folder.folder.getChildFile ("other")).isEmpty());
        EXPECT_TRUE (juce::File (folder.path ("real/sub/link.wav")).isSymbolicLink());
    }
}
} // namespace quorvane::tools

namespace quorvane::tools
{
namespace
{
    // Leaves the folder without flags again, so that it can go.
    struct FlagsCleared
    {
        ~FlagsCleared() { test::setFileFlags (file, 0); }
        juce::File file;
    };

    std::optional<std::string> attribute (const juce::File& file, const char* name)
    {
        char value[256];
        const auto length = ::getxattr (file.getFullPathName().toRawUTF8(), name, value, sizeof (value));
        return length < 0 ? std::nullopt : std::optional<std::string> (std::string (value, (size_t) length));
    }
} // namespace

// In an append-only folder, where a name once made stays, a new file is named only when whole, by a
// link of its own: a hidden name there could never be removed, so that way is refused before
// anything is written, and a name that another file took meanwhile is left to it.
TEST (FileReplacement, NamesANewFileInAnAppendOnlyFolderOnlyWhenWhole)
{
    const TemporaryFolder folder;
    const auto appending = folder.folder.getChildFile ("appending");
    ASSERT_TRUE (appending.createDirectory());
    if (! test::setFileFlags (appending, FS_APPEND_FL))
        GTEST_SKIP() << "chattr +a needs root (CAP_LINUX_IMMUTABLE) and a file system that keeps the flag";
    const FlagsCleared cleared { appending };

    const auto target = appending.getChildFile ("new.wav");
    EXPECT_EQ (replace (target, "whole", Naming::hidden),
               "cannot write " + target.getFullPathName() + ": its folder " + appending.getFullPathName()
                   + " is append-only (chattr +a): a file named there stays, so it is named only once complete, and its file system cannot "
                     "make a file without a name until then; nothing is written");
    EXPECT_TRUE (namesIn (appending).isEmpty());
    ASSERT_EQ (replace (target, "whole", Naming::unnamedWherePossible), "");
    EXPECT_EQ (target.loadFileAsString(), "whole");

    const auto raced = appending.getChildFile ("raced.wav");
    juce::String error;
    auto replacement = FileReplacement::create (OutputPath (raced), 0, error);
    ASSERT_NE (replacement, nullptr) << error;
    const auto theirs = ::open (raced.getFullPathName().toRawUTF8(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_GE (theirs, 0);
    ::close (theirs);
    EXPECT_FALSE (replacement->commit (error));
    EXPECT_EQ (error, "File exists: another file took the name meanwhile, and an append-only folder lets none be replaced");
    replacement.reset();
    EXPECT_EQ (namesIn (appending), (juce::StringArray { "new.wav", "raced.wav" }));
    EXPECT_EQ (raced.getSize(), 0);
}

// Either way of naming the new file, a replaced file keeps its extended attributes, its access
// control list among them.
TEST (FileReplacement, KeepsExtendedAttributesWhicheverTheNaming)
{
    // rw- for the owner, nothing for user 65534, r-- for the group and the rest.
    const auto acl = test::accessControlList ({ { ACL_USER_OBJ, 6, test::noAclId }, { ACL_USER, 0, 65534 }, { ACL_GROUP_OBJ, 4, test::noAclId },
                                                { ACL_MASK, 4, test::noAclId }, { ACL_OTHER, 4, test::noAclId } });

    for (const auto naming : namings)
    {
        SCOPED_TRACE (nameOf (naming));
        const TemporaryFolder folder;
        const auto target = folder.write ("kept.wav", juce::MemoryBlock ("earlier", 7));
        const auto path = target.getFullPathName().toRawUTF8();
        ASSERT_EQ (::chmod (path, 0644), 0);
        if (::setxattr (path, "user.take", "3", 1, 0) != 0 || ::setxattr (path, "system.posix_acl_access", acl.data(), acl.size(), 0) != 0)
            GTEST_SKIP() << "the temporary folder's file system keeps no extended attributes or access control lists: " << std::strerror (errno);
        const auto earlierAcl = attribute (target, "system.posix_acl_access");

        ASSERT_EQ (replace (target, "replaced", naming), "");
        EXPECT_EQ (target.loadFileAsString(), "replaced");
        EXPECT_EQ (attribute (target, "user.take"), "3");
        EXPECT_EQ (attribute (target, "system.posix_acl_access"), earlierAcl);
        EXPECT_EQ (modeOf (target), 0644u);
        EXPECT_EQ (namesIn (folder.folder), juce::StringArray { "kept.wav" });
    }
}
} // namespace quorvane::tools

namespace quorvane::tools
{
// Either way of naming the new file, the replacement of a file without an access control list, in
// a folder whose default one (and, where its file system passes them on, flags) any new file there
// gets, gains none of it: it has the earlier file's attributes, flags and permissions exactly.
TEST (FileReplacement, GainsNothingItsFolderGivesNewFilesWhicheverTheNaming)
{
    // rw- for user 65534 on every new file in the folder.
    const auto inherited = test::accessControlList ({ { ACL_USER_OBJ, 6, test::noAclId }, { ACL_USER, 6, 65534 }, { ACL_GROUP_OBJ, 4, test::noAclId },
                                                      { ACL_MASK, 6, test::noAclId }, { ACL_OTHER, 0, test::noAclId } });
    constexpr int passedOn = FS_NOATIME_FL | FS_NOCOW_FL;

    for (const auto naming : namings)
    {
        SCOPED_TRACE (nameOf (naming));
        const TemporaryFolder folder;
        const auto target = folder.write ("plain.wav", juce::MemoryBlock ("earlier", 7));
        ASSERT_EQ (::chmod (target.getFullPathName().toRawUTF8(), 0640), 0);
        const auto folderPath = folder.folder.getFullPathName().toRawUTF8();
        if (::setxattr (folderPath, "system.posix_acl_default", inherited.data(), inherited.size(), 0) != 0)
            GTEST_SKIP() << "the temporary folder's file system keeps no access control lists: " << std::strerror (errno);
        test::setFileFlags (folder.folder, FS_NOATIME_FL); // where the tests may; a file system may pass it on
        const auto earlierFlags = test::fileFlags (target) & passedOn;

        ASSERT_EQ (replace (target, "replaced", naming), "");
        EXPECT_EQ (target.loadFileAsString(), "replaced");
        EXPECT_EQ (attribute (target, "system.posix_acl_access"), std::nullopt);
        EXPECT_EQ (test::fileFlags (target) & passedOn, earlierFlags);
        EXPECT_EQ (modeOf (target), 0640u);
        test::setFileFlags (folder.folder, 0);
    }
}
} // namespace quorvane::tools
