#include "IrVerbDocument.h"

#include "runtime/media/SampleDataCache.h"
#include "support/HungShare.h"
#include "support/SampleFileFixtures.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

// tarvex_render, run as a user runs it, on documents whose IR Verb and Sample devices play a file on
// a network share whose server has gone (a FUSE file system that stops answering once the file is
// open), beside files that answer: the render ends, the other files play as if alone, and the
// media line says the file did not answer. A share whose reads are slow but return is no dead
// share. Where FUSE cannot be mounted these are skipped; the engine's side is tested without it
// (UnansweredFileThreads).
namespace
{
using quorvane::test::HungShare;
using quorvane::test::ToolProcess;

class TarvexRenderHungShare : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (folder.createDirectory());
        ASSERT_TRUE (files.createDirectory());
        const auto wav = tarvex::test::makeWav ({ .numChannels = 2, .numFrames = 48000 });
        ASSERT_TRUE (files.getChildFile ("response.wav").replaceWithData (wav.getData(), wav.getSize()));

        share = std::make_unique<HungShare> (files);
        if (! share->isAvailable())
            GTEST_SKIP() << "FUSE cannot be mounted here: " << share->whyNot();

        document = folder.getChildFile ("hung.xml");
        ASSERT_TRUE (document.replaceWithText (quorvane::test::irVerbDocument (share->path ("response.wav"))));
    }

    void TearDown() override
    {
        share.reset();
        folder.deleteRecursively();
    }

    juce::StringArray arguments (const juce::StringArray& more) const
    {
        juce::StringArray args { document.getFullPathName(), "--signal", "noise", "--seconds", "2", "--output",
                                 folder.getChildFile ("out.wav").getFullPathName() };
        args.addArray (more);
        return args;
    }

    juce::String mediaLine() const { return quorvane::test::irVerbMediaLine (share->path ("response.wav")); }

    juce::AudioBuffer<float> readOutput (const juce::String& name) const
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (folder.getChildFile (name)));
        if (reader == nullptr)
            return {};
        juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
        return audio;
    }

    static bool sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples() || a.getNumSamples() == 0)
            return false;
        for (int ch = 0; ch < a.getNumChannels(); ++ch)
            if (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * (size_t) a.getNumSamples()) != 0)
                return false;
        return true;
    }

    // A file of noise outside the share, as a local disk's, and its path.
    juce::String writeLocalFile() const
    {
        const auto local = folder.getChildFile ("local.wav");
        const auto wav = tarvex::test::makeWav ({ .numChannels = 2,
                                                  .numFrames = 24000,
                                                  .sample = [random = juce::Random (5)] (int, int) mutable { return random.nextFloat() - 0.5f; } });
        EXPECT_TRUE (local.replaceWithData (wav.getData(), wav.getSize()));
        return local.getFullPathName();
    }

    // Renders a document (offline unless more says otherwise) to the named output.
    std::unique_ptr<ToolProcess> render (const juce::String& documentText, const juce::String& output, const juce::StringArray& more = {}) const
    {
        const auto file = folder.getChildFile (output + ".xml");
        EXPECT_TRUE (file.replaceWithText (documentText));
        juce::StringArray args { file.getFullPathName(), "--signal", "noise", "--seconds", "2", "--output", folder.getChildFile (output).getFullPathName() };
        args.addArray (more);
        return std::make_unique<ToolProcess> (TARVEX_RENDER_EXECUTABLE, args);
    }

    const juce::File folder = tarvex::test::uniqueTestFolder ("hung-share-render");
    const juce::File files = folder.getChildFile ("share");
    juce::File document;
    std::unique_ptr<HungShare> share;
};
} // namespace

// In real time nothing waits for the file: the render plays its two seconds without the response
// and ends, leaving its loader behind in the read, and exits with 5, for the output lacks it.
TEST_F (TarvexRenderHungShare, ARealTimeRenderEnds)
{
    ToolProcess render (TARVEX_RENDER_EXECUTABLE, arguments ({ "--realtime" }));
    ASSERT_TRUE (render.finishWithin (quorvane::test::hangGuardMs)) << render.output;
    EXPECT_EQ (render.exitCode(), 5) << render.output;
    EXPECT_TRUE (render.output.contains ("warning:      the output lacks a file the document plays")) << render.output;
    EXPECT_TRUE (render.output.contains (mediaLine())) << render.output;
    EXPECT_TRUE (folder.getChildFile ("out.wav").existsAsFile());
}

// Offline a render waits for the file until it is judged not to answer; a stop signal before then
// ends it at once, with the media line saying what it waited for. A listing plays nothing, reads
// no file, and ends by itself.
TEST_F (TarvexRenderHungShare, AnOfflineRenderEndsOnAStopSignalAndAListingReadsNoFile)
{
    ToolProcess render (TARVEX_RENDER_EXECUTABLE, arguments ({}));
    ASSERT_TRUE (share->waitUntilGone());

    render.kill (SIGTERM);
    ASSERT_TRUE (render.finishWithin (quorvane::test::hangGuardMs)) << render.output;

    EXPECT_EQ (render.exitCode(), 3) << render.output;
    EXPECT_TRUE (render.output.contains ("interrupted")) << render.output;
    EXPECT_TRUE (render.output.contains (mediaLine() + "not examined")) << render.output;
    EXPECT_FALSE (folder.getChildFile ("out.wav").existsAsFile());

    // A fresh share: this one is gone for good (and is let go first, since even a look at its
    // mount point would wait).
    share.reset();
    share = std::make_unique<HungShare> (files);
    ASSERT_TRUE (share->isAvailable());
    ASSERT_TRUE (document.replaceWithText (quorvane::test::irVerbDocument (share->path ("response.wav"))));

    ToolProcess listing (TARVEX_RENDER_EXECUTABLE, { document.getFullPathName(), "--list" });
    ASSERT_TRUE (listing.finishWithin (quorvane::test::hangGuardMs)) << listing.output;
    EXPECT_EQ (listing.exitCode(), 0) << listing.output;
    EXPECT_TRUE (listing.output.contains (mediaLine() + "not read: not played\n")) << listing.output;
}

// Three Sample devices and an IR Verb on the dead file, then an IR Verb on a local file: offline
// the render waits once for the dead file, until its read is judged unanswered, and ends by itself
// with exit 5; the IR Verb on the local file plays as if it were alone, bit for bit. In real time
// nothing waits, the local file plays once its response is ready, and the render exits with 5 as
// well: its output lacks the dead file.
TEST_F (TarvexRenderHungShare, ADeadFileHoldsUpNoOtherFile)
{
    using quorvane::test::mediaDocument;
    using quorvane::test::mediaLine;

    const auto local = writeLocalFile();
    const auto dead = share->path ("response.wav");

    const auto alone = render (mediaDocument ({}, { local }), "alone.wav");
    ASSERT_TRUE (alone->finishWithin (quorvane::test::hangGuardMs)) << alone->output;
    ASSERT_EQ (alone->exitCode(), 0) << alone->output;

    for (const bool realTime : { false, true })
    {
        SCOPED_TRACE (realTime ? "real time" : "offline");
        const auto name = juce::String (realTime ? "realtime" : "offline") + ".wav";
        // In real time long enough for the file to be judged, as a rule.
        const auto run = render (mediaDocument ({ dead, dead, dead }, { dead, local }), name,
                                 realTime ? juce::StringArray { "--realtime", "--seconds", "7" } : juce::StringArray {});
        ASSERT_TRUE (run->finishWithin (quorvane::test::hangGuardMs)) << run->output;

        EXPECT_EQ (run->exitCode(), 5) << run->output;
        // In real time the render may end before the read is judged: the line then says how long
        // it has waited so far.
        const auto saysTheReadHasNotReturned = [&] (const juce::String& line)
        {
            const auto state = run->output.fromFirstOccurrenceOf (line, false, false).upToFirstOccurrenceOf ("\n", false, false);
            return realTime ? state.contains ("a read of it has not returned in ")
                            : state.startsWith ("did not answer: a read of it has not returned in ");
        };
        for (int number = 1; number <= 3; ++number)
            EXPECT_TRUE (saysTheReadHasNotReturned (mediaLine ("Sample", number, dead))) << run->output;
        EXPECT_TRUE (saysTheReadHasNotReturned (mediaLine ("IR Verb", 1, dead))) << run->output;
        EXPECT_TRUE (run->output.contains (mediaLine ("IR Verb", 2, local) + "loaded\n")) << run->output;
        EXPECT_EQ (run->output.contains ("without a file that did not answer"), ! realTime) << run->output;

        const auto out = readOutput (name);
        EXPECT_GT (out.getMagnitude (0, out.getNumSamples()), 0.0f);
        if (! realTime)
        {
            EXPECT_TRUE (sameSamples (out, readOutput ("alone.wav")));
        }

        // A fresh share for the next run, this one gone for good.
        share.reset();
        share = std::make_unique<HungShare> (files);
        ASSERT_TRUE (share->isAvailable());
    }
}

// Devices switched off on the dead file (three Sample devices and an IR Verb), beside an IR Verb on
// a local file: offline nothing reads or waits for the dead file, the render exits with 0, the
// lines say the file was not read, and the output is that of the document without the file, bit
// for bit (a switched-off IR Verb passes its input dry).
TEST_F (TarvexRenderHungShare, ASwitchedOffDeviceOnADeadFileIsNeitherReadNorWaitedFor)
{
    using quorvane::test::mediaDocument;
    using quorvane::test::mediaLine;

    const auto local = writeLocalFile();
    const auto dead = share->path ("response.wav");
    const auto alone = render (mediaDocument ({}, { local }, { "", "", "" }, { "" }), "alone.wav");
    ASSERT_TRUE (alone->finishWithin (quorvane::test::hangGuardMs)) << alone->output;
    ASSERT_EQ (alone->exitCode(), 0) << alone->output;

    const auto run = render (mediaDocument ({}, { local }, { dead, dead, dead }, { dead }), "off.wav");
    ASSERT_TRUE (run->finishWithin (quorvane::test::hangGuardMs)) << run->output;
    EXPECT_EQ (run->exitCode(), 0) << run->output;
    for (int number = 1; number <= 3; ++number)
        EXPECT_TRUE (run->output.contains (mediaLine ("Off Sample", number, dead) + "not read: switched off\n")) << run->output;
    EXPECT_TRUE (run->output.contains (mediaLine ("Off IR Verb", 1, dead) + "not read: switched off\n")) << run->output;
    EXPECT_FALSE (run->output.contains ("warning:")) << run->output;
    EXPECT_TRUE (sameSamples (readOutput ("off.wav"), readOutput ("alone.wav")));
}

// More dead files than workers may have the loader's queue in hand at once, all asked for as the
// render's first block plays: a worker whose read has not returned leaves the queue to others, so
// the last dead file and the local file after them are still read, and the render ends by itself,
// the local file played as if it were alone.
TEST_F (TarvexRenderHungShare, MoreDeadFilesThanWorkersHoldUpNoOtherFile)
{
    using quorvane::test::mediaDocument;
    using quorvane::test::mediaLine;

    const auto local = writeLocalFile();
    const auto alone = render (mediaDocument ({}, { local }), "alone.wav");
    ASSERT_TRUE (alone->finishWithin (quorvane::test::hangGuardMs)) << alone->output;

    juce::StringArray responses;
    for (int i = 1; i <= 2 * tarvex::SampleFileManager::SampleDataCache::maxWorkersInHand + 1; ++i)
    {
        const auto name = "dead" + juce::String (i) + ".wav";
        ASSERT_TRUE (files.getChildFile ("response.wav").copyFileTo (files.getChildFile (name)));
        responses.add (share->path (name));
    }
    responses.add (local);

    const auto run = render (mediaDocument ({}, responses), "out.wav");
    ASSERT_TRUE (run->finishWithin (quorvane::test::hangGuardMs)) << run->output;

    // The file opened first waits in a read; the others' names were never looked up before the
    // server went, and their look-ups wait.
    EXPECT_EQ (run->exitCode(), 5) << run->output;
    for (int i = 0; i < responses.size() - 1; ++i)
    {
        const auto state = run->output.fromFirstOccurrenceOf (mediaLine ("IR Verb", i + 1, responses[i]), false, false).upToFirstOccurrenceOf ("\n", false, false);
        EXPECT_TRUE (state.startsWith ("did not answer: a read of it has not returned in ")
                     || state.startsWith ("did not answer: a look-up of its name has not returned in "))
            << run->output;
    }
    EXPECT_TRUE (run->output.contains (mediaLine ("IR Verb", responses.size(), local) + "loaded\n")) << run->output;
    EXPECT_TRUE (sameSamples (readOutput ("out.wav"), readOutput ("alone.wav")));
}

// A share whose every read takes a while (here 0.3 to 1 s, longer than it takes the loader to hand
// the queue on, well short of what makes a file unanswered), but returns, is no dead share: its
// file is never said not to answer, and renders bit for bit as a local copy does.
TEST_F (TarvexRenderHungShare, ASlowShareIsNeverTakenForADeadOne)
{
    using quorvane::test::mediaDocument;
    using quorvane::test::mediaLine;

    share.reset();
    share = std::make_unique<HungShare> (files, juce::StringArray { "--slow", "300-1000" });
    ASSERT_TRUE (share->isAvailable());

    const auto local = files.getChildFile ("response.wav").getFullPathName();
    const auto slow = share->path ("response.wav");
    const auto quiet = render (mediaDocument ({ local }, { local }), "quiet.wav");
    ASSERT_TRUE (quiet->finishWithin (quorvane::test::hangGuardMs)) << quiet->output;
    const auto run = render (mediaDocument ({ slow }, { slow }), "slow.wav");
    ASSERT_TRUE (run->finishWithin (quorvane::test::hangGuardMs)) << run->output;

    EXPECT_EQ (run->exitCode(), 0) << run->output;
    EXPECT_TRUE (run->output.contains (mediaLine ("Sample", 1, slow) + "loaded\n")) << run->output;
    EXPECT_TRUE (run->output.contains (mediaLine ("IR Verb", 1, slow) + "loaded\n")) << run->output;
    EXPECT_FALSE (run->output.contains ("did not answer")) << run->output;
    EXPECT_TRUE (sameSamples (readOutput ("slow.wav"), readOutput ("quiet.wav")));
}

// A share that drops in the middle of a read (and stays down): the media line says the read failed
// and why, rather than take the failure for the file's end, nothing of the file plays, and the
// render exits with 5, as for any file its output lacks.
TEST_F (TarvexRenderHungShare, AReadThatFailsSaysWhy)
{
    using quorvane::test::mediaDocument;
    using quorvane::test::mediaLine;

    share.reset();
    share = std::make_unique<HungShare> (files, juce::StringArray { juce::String (44 + 4 * 4800), "--drops" });
    ASSERT_TRUE (share->isAvailable());

    const auto dropped = share->path ("response.wav");
    const auto run = render (mediaDocument ({ dropped }, {}), "dropped.wav");
    ASSERT_TRUE (run->finishWithin (quorvane::test::hangGuardMs)) << run->output;

    EXPECT_EQ (run->exitCode(), 5) << run->output;
    EXPECT_TRUE (run->output.contains (mediaLine ("Sample", 1, dropped) + "a read of it failed: Input/output error\n")) << run->output;
    EXPECT_TRUE (run->output.contains ("warning:      the output lacks a file the document plays (its media line says why)\n")) << run->output;
    const auto out = readOutput ("dropped.wav");
    EXPECT_EQ (out.getMagnitude (0, out.getNumSamples()), 0.0f);
}

// A file reached through a link on a share whose server went after the names on its way were
// looked up (a song reopened soon after the NAS or the network dropped: the kernel still finds the
// names, but only the server has the link's text). Offline the render waits for it once, until a
// look-up of it has not returned in 5 s, then plays on and ends by itself with exit 5, its process
// exiting; in real time nothing waits for it; a stop signal ends an offline render waiting for it
// at once, the file's line saying it was never examined.
TEST_F (TarvexRenderHungShare, AFileThroughALinkOnAShareThatWentAfterItsNamesWereLookedUp)
{
    using quorvane::test::mediaDocument;
    using quorvane::test::mediaLine;

    if (! HungShare::kernelShowsWaits())
        GTEST_SKIP() << "the kernel does not show what threads wait for";
    ASSERT_TRUE (files.getChildFile ("sub").createDirectory());
    ASSERT_EQ (::symlink ("../response.wav", files.getChildFile ("sub/link.wav").getFullPathName().toRawUTF8()), 0);

    const struct
    {
        const char* how;
        juce::StringArray options;
        bool stopped;
        int exitCode;
        const char* state;
    } cases[] {
        { "offline", {}, false, 5, "did not answer: a look-up of its name has not returned in 5 s\n" },
        { "real time", { "--realtime", "--seconds", "0.5" }, false, 5, "not examined; a look-up of its name has not returned in " },
        { "stopped", {}, true, 3, "not examined" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.how);
        share.reset();
        share = std::make_unique<HungShare> (files, juce::StringArray { "--tree" });
        ASSERT_TRUE (share->isAvailable());
        const auto linked = share->path ("sub/link.wav");
        struct stat status {};
        ASSERT_EQ (::stat (linked.toRawUTF8(), &status), 0);
        ASSERT_TRUE (share->goNow());

        const auto run = render (mediaDocument ({ linked }, {}), juce::String (c.how).replace (" ", "") + ".wav", c.options);
        if (c.stopped)
        {
            ASSERT_TRUE (quorvane::test::waitUntil ([&run] { return HungShare::threadsWaiting (run->getPid()) > 0; }));
            run->kill (SIGTERM);
        }
        ASSERT_TRUE (run->finishWithin (quorvane::test::hangGuardMs)) << run->output;
        EXPECT_EQ (run->exitCode(), c.exitCode) << run->output;
        EXPECT_TRUE (run->output.contains (mediaLine ("Sample", 1, linked) + c.state)) << run->output;
    }
}
