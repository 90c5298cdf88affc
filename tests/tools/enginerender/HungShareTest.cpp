#include "IrVerbDocument.h"

#include "runtime/SampleDataCache.h"
#include "support/HungShare.h"
#include "support/SampleFileFixtures.h"

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

// tarvex_render, run as a user runs it, on a document whose IR Verb and Sample play a file on a
// network share whose server has gone (a FUSE file system that stops answering once the file is
// open): the render ends, and its media line says the file did not answer. Where FUSE cannot be
// mounted these are skipped; the engine's side is tested without it (UnansweredFileThreads).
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

    const juce::File folder = tarvex::test::uniqueTestFolder ("hung-share-render");
    const juce::File files = folder.getChildFile ("share");
    juce::File document;
    std::unique_ptr<HungShare> share;
};
} // namespace

// In real time nothing waits for the file: the render plays its two seconds without the response
// and ends, leaving its loader behind in the read.
TEST_F (TarvexRenderHungShare, ARealTimeRenderEnds)
{
    ToolProcess render (TARVEX_RENDER_EXECUTABLE, arguments ({ "--realtime" }));
    ASSERT_TRUE (render.finishWithin (quorvane::test::hangGuardMs)) << render.output;
    EXPECT_EQ (render.exitCode(), 0) << render.output;
    EXPECT_TRUE (render.output.contains (mediaLine())) << render.output;
    EXPECT_TRUE (folder.getChildFile ("out.wav").existsAsFile());
}

// Offline a render (or a listing, which plays one block) waits for the file, up to the limit of
// its wait; a stop signal ends it at once, with the media line saying the file did not answer.
TEST_F (TarvexRenderHungShare, AnOfflineRenderOrListingEndsOnAStopSignal)
{
    for (const auto* mode : { "--offline", "--list" })
    {
        SCOPED_TRACE (mode);
        ToolProcess render (TARVEX_RENDER_EXECUTABLE, arguments (juce::String (mode) == "--list" ? juce::StringArray { "--list" } : juce::StringArray {}));
        ASSERT_TRUE (share->waitUntilGone());

        // The file has not answered once its read has waited this long.
        std::this_thread::sleep_for (std::chrono::milliseconds (tarvex::SampleFileManager::SampleDataCache::unansweredMs + 100));
        render.kill (SIGTERM);
        ASSERT_TRUE (render.finishWithin (quorvane::test::hangGuardMs)) << render.output;

        EXPECT_EQ (render.exitCode(), 3) << render.output;
        EXPECT_TRUE (render.output.contains ("interrupted")) << render.output;
        EXPECT_TRUE (render.output.contains (mediaLine() + "did not answer: a read of it has not returned in ")) << render.output;
        EXPECT_FALSE (folder.getChildFile ("out.wav").existsAsFile());

        // A fresh share for the next mode: this one is gone for good (and is let go first, since
        // even a look at its mount point would wait).
        share.reset();
        share = std::make_unique<HungShare> (files);
        ASSERT_TRUE (share->isAvailable());
        ASSERT_TRUE (document.replaceWithText (quorvane::test::irVerbDocument (share->path ("response.wav"))));
    }
}
