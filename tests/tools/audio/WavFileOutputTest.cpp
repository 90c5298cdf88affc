#include "AudioFiles.h"
#include "TestSignals.h"
#include "WavFileOutput.h"
#include "support/SampleFileFixtures.h"

#include <gtest/gtest.h>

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
    const std::vector<FileRead> read { { input, "the input" }, { folder.folder.getChildFile ("doc.xml"), "the document" } };

    const std::pair<juce::File, const char*> cases[] = {
        { input, "is the input" },
        { folder.folder.getChildFile ("link.wav"), "is the input" },
        { folder.folder.getChildFile ("hard.wav"), "is the input" },
        { folder.folder.getChildFile ("sub/../in.wav"), "is the input" },
        { folder.folder, "is a directory" },
        { folder.folder.getChildFile ("fifo"), "is a FIFO" },
        { juce::File ("/dev/null"), "is a device" },
        { folder.folder.getChildFile ("new.wav"), nullptr },
        { folder.folder.getChildFile ("doc.xml"), nullptr }, // not there yet
    };
    ASSERT_TRUE (folder.folder.getChildFile ("sub").createDirectory());

    for (const auto& [target, mentions] : cases)
    {
        SCOPED_TRACE (target.getFullPathName());
        const auto error = outputTargetError (target, read);
        if (mentions == nullptr)
            EXPECT_TRUE (error.isEmpty()) << error;
        else
            EXPECT_TRUE (error.contains (mentions)) << error;
    }
}

// The earlier file stays as it was until the new one is complete: a write that fails half-way (a
// file-size limit, in a child process that ignores SIGXFSZ so that the write reports it) or an
// abandoned one leaves it, and leaves nothing else behind.
TEST (WavFileOutput, EarlierFileSurvivesAFailedOrAbandonedWrite)
{
    const TemporaryFolder folder;
    const auto target = folder.write ("out.wav", juce::MemoryBlock ("earlier", 7));
    const auto audio = makeTestSignal (TestSignal::noise, 2, 48000, 48000.0);

    const auto child = ::fork();
    ASSERT_GE (child, 0);
    if (child == 0)
    {
        std::signal (SIGXFSZ, SIG_IGN);
        const rlimit limit { 65536, 65536 };
        ::setrlimit (RLIMIT_FSIZE, &limit);
        juce::String error;
        auto output = WavFileOutput::create (target, 48000.0, 2, audio.getNumSamples(), error);
        const bool wrote = output != nullptr && output->write (audio, 0, audio.getNumSamples());
        const bool finished = output != nullptr && output->finish (error);
        output.reset();
        const bool failed = ! wrote && ! finished;
        ::_exit (failed && error.contains ("cannot write") && error.contains ("left as it was") ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ (::waitpid (child, &status, 0), child);
    EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << status;
    EXPECT_EQ (target.loadFileAsString(), "earlier");
    EXPECT_EQ (filesIn (folder.folder).size(), 1);

    {
        juce::String error;
        auto abandoned = WavFileOutput::create (target, 48000.0, 2, audio.getNumSamples(), error);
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
