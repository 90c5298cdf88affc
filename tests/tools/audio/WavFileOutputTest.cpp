#include "AudioFiles.h"
#include "RenderStream.h"
#include "TestSignals.h"
#include "WavFileOutput.h"
#include "support/FileAttributes.h"
#include "support/SampleFileFixtures.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

namespace quorvane::tools
{
namespace
{
    using tarvex::test::TemporaryFolder;

    juce::Array<juce::File> filesIn (const juce::File& folder)
    {
        return folder.findChildFiles (juce::File::findFiles, false, "*");
    }
} // namespace

// Nothing but a regular file is replaced, and never a file the render reads, however it is named.
TEST (WavFileOutput, RefusesTargetsThatAreNotRegularFilesOrAreRead)
{
    const TemporaryFolder folder;
    const auto input = folder.write ("in.wav", juce::MemoryBlock ("x", 1));
    ASSERT_EQ (::symlink (input.getFullPathName().toRawUTF8(), folder.path ("link.wav").toRawUTF8()), 0);
    ASSERT_EQ (::link (input.getFullPathName().toRawUTF8(), folder.path ("hard.wav").toRawUTF8()), 0);
    ASSERT_EQ (::mkfifo (folder.path ("fifo").toRawUTF8(), 0600), 0);
    const auto inputFound = FoundFile::find (input.getFullPathName(), FileOptionKind::file);
    const auto documentFound = FoundFile::find (folder.path ("doc.xml"), FileOptionKind::file);
    const std::vector<FileRead> read { { &inputFound, "the input" }, { &documentFound, "the document" } };

    const std::pair<OutputPath, const char*> cases[] = {
        { OutputPath (input), "is the input" },
        { OutputPath (folder.path ("link.wav")), "is the input" },
        { OutputPath (folder.path ("hard.wav")), "is the input" },
        { OutputPath (folder.path ("sub") + "/../in.wav"), "is the input" },
        { OutputPath (folder.folder), "is a directory" },
        { OutputPath (folder.path ("fifo")), "is a FIFO" },
        { OutputPath (juce::String ("/dev/null")), "is a device" },
        { OutputPath (folder.path ("new.wav")), nullptr },
        { OutputPath (folder.path ("doc.xml")), nullptr }, // not there yet
    };
    ASSERT_TRUE (folder.folder.getChildFile ("sub").createDirectory());

    for (const auto& [target, mentions] : cases)
    {
        SCOPED_TRACE (target.getName());
        const auto error = outputTargetError (target, read);
        if (mentions == nullptr)
            EXPECT_TRUE (error.isEmpty()) << error;
        else
            EXPECT_TRUE (error.contains (mentions)) << error;
    }
}

// The earlier file stays as it was until the new one is complete: a write that fails half-way (a
// file-size limit, in a child process that meets SIGXFSZ as the render hosts do) or an abandoned
// one leaves it, and leaves nothing else behind. Where the length is known, the limit refuses the
// file before anything is written.
TEST (WavFileOutput, EarlierFileSurvivesAFailedOrAbandonedWrite)
{
    const TemporaryFolder folder;
    const auto target = folder.write ("out.wav", juce::MemoryBlock ("earlier", 7));
    const OutputPath targetPath (target);
    const auto audio = makeTestSignal (TestSignal::noise, 2, 48000, 48000.0);

    const std::pair<juce::int64, const char*> lengths[] {
        { 0, "File too large (any earlier file there is left as it was)" }, // not known up front
        { audio.getNumSamples(), "it needs 375.1 KB (384104 bytes), and the file-size limit (ulimit -f) is 64.0 KB (65536 bytes)" },
    };
    for (const auto& [length, mentions] : lengths)
    {
        SCOPED_TRACE (length);
        const auto child = ::fork();
        ASSERT_GE (child, 0);
        if (child == 0)
        {
            stopOnSignals(); // the hosts' own signal handling
            const rlimit limit { 65536, 65536 };
            ::setrlimit (RLIMIT_FSIZE, &limit);
            juce::String error;
            auto output = WavFileOutput::create (targetPath, 48000.0, 2, length, error);
            const bool wrote = output != nullptr && output->write (audio, 0, audio.getNumSamples());
            const bool finished = output != nullptr && output->finish (error);
            output.reset();
            const bool failed = ! wrote && ! finished;
            ::_exit (failed && error.startsWith ("cannot write " + target.getFullPathName() + ": ") && error.contains (mentions) ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ (::waitpid (child, &status, 0), child);
        EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << status;
        EXPECT_EQ (target.loadFileAsString(), "earlier");
        EXPECT_EQ (filesIn (folder.folder).size(), 1);
    }

    {
        juce::String error;
        auto abandoned = WavFileOutput::create (targetPath, 48000.0, 2, audio.getNumSamples(), error);
        ASSERT_NE (abandoned, nullptr) << error;
        EXPECT_TRUE (abandoned->write (audio, 0, 1000));
    }
    EXPECT_EQ (target.loadFileAsString(), "earlier");
    EXPECT_EQ (filesIn (folder.folder).size(), 1);

    // Completed, it replaces the file; through a link, the file linked to.
    const auto link = folder.folder.getChildFile ("link.wav");
    ASSERT_EQ (::symlink (target.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
    ASSERT_TRUE (writeWavFile (link, audio, 48000.0));
    EXPECT_TRUE (link.isSymbolicLink());
    double rate = 0.0;
    const auto written = readAudioFile (target, rate);
    ASSERT_TRUE (written.has_value());
    EXPECT_EQ (written->getNumSamples(), audio.getNumSamples());
    EXPECT_EQ (filesIn (folder.folder).size(), 2);
}
} // namespace quorvane::tools

namespace quorvane::tools
{
// A new file that could not be written whole says that none of it is left, and nothing of an
// earlier file there, as there was none: after a write over the file-size limit (in a child
// process, as above), and where another file took its name meanwhile in an append-only folder.
TEST (WavFileOutput, AFailedNewFileSaysNoneOfItIsLeft)
{
    const TemporaryFolder folder;
    const auto audio = makeTestSignal (TestSignal::noise, 2, 48000, 48000.0);
    const auto target = folder.folder.getChildFile ("new.wav");
    const auto expected = "cannot write " + target.getFullPathName() + ": File too large (none of it is left behind)";
    const auto child = ::fork();
    ASSERT_GE (child, 0);
    if (child == 0)
    {
        stopOnSignals();
        const rlimit limit { 65536, 65536 };
        ::setrlimit (RLIMIT_FSIZE, &limit);
        juce::String error;
        auto output = WavFileOutput::create (OutputPath (target), 48000.0, 2, 0, error);
        const bool failed = output != nullptr && ! output->write (audio, 0, audio.getNumSamples()) && ! output->finish (error);
        output.reset();
        ::_exit (failed && error == expected ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ (::waitpid (child, &status, 0), child);
    EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << expected;
    EXPECT_TRUE (filesIn (folder.folder).isEmpty());

    const auto appending = folder.folder.getChildFile ("appending");
    ASSERT_TRUE (appending.createDirectory());
    if (! test::setFileFlags (appending, FS_APPEND_FL))
        GTEST_SKIP() << "chattr +a needs root (CAP_LINUX_IMMUTABLE) and a file system that keeps the flag";
    const auto raced = appending.getChildFile ("raced.wav");
    juce::String error;
    auto output = WavFileOutput::create (OutputPath (raced), 48000.0, 2, audio.getNumSamples(), error);
    ASSERT_NE (output, nullptr) << error;
    EXPECT_TRUE (output->write (audio, 0, audio.getNumSamples()));
    const auto theirs = ::open (raced.getFullPathName().toRawUTF8(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
    EXPECT_GE (theirs, 0);
    ::close (theirs);
    EXPECT_FALSE (output->finish (error));
    EXPECT_EQ (error, "cannot write " + raced.getFullPathName()
                          + ": File exists: another file took the name meanwhile, and an append-only folder lets none be replaced "
                            "(none of it is left behind)");
    output.reset();
    test::setFileFlags (appending, 0);
    EXPECT_EQ (raced.getSize(), 0);
}
} // namespace quorvane::tools
