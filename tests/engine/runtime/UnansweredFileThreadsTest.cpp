// A file on a network share that stops answering (here UnansweringFile: the loader's open or read of
// it does not return until the test lets it): nothing but the sample loader may wait for it. The
// document that names it loads, engines play and go, and the module-wide caches go at the
// framework's shutdown, while the loader sits in the read; offline, a block waiting for the file
// ends on a stop. Meant for the sanitizers too (scripts/sanitize, scripts/sanitize thread).

#include "engine/units/OneDeviceDocument.h"

#include "runtime/ConvolutionDataCache.h"
#include "support/AudioChecks.h"
#include "support/OfflineWaitControl.h"
#include "support/SampleFileFixtures.h"
#include "support/UnansweringFile.h"

#include <gtest/gtest.h>

#include <thread>

namespace tarvex::test
{
namespace
{
    using ConvolutionDataManager::ConvolutionDataCache;
    using quorvane::test::UnansweringFile;
    using SampleFileManager::SampleDataCache;

    // The main input through an IR Verb on the file to the output, and a Sample device playing the
    // same file beside it.
    juce::MemoryBlock mediaDocument (const juce::String& file)
    {
        using oneDevice::placedDevice;
        return oneDevice::documentOf (placedDevice (1000, 0, 0, 1) + placedDevice (8000, 1, 0, 1, node ("sfile", "samplefile", file))
                                      + placedDevice (1100, 2, 0, 1) + placedDevice (10010, 1, 1, 1, node ("spath", "string", file))
                                      + placedDevice (1100, 2, 1, 1));
    }

    juce::MemoryBlock noise (int seconds)
    {
        return makeWav ({ .numChannels = 2,
                          .numFrames = seconds * 48000,
                          .sample = [random = juce::Random (7)] (int, int) mutable { return random.nextFloat() - 0.5f; } });
    }

    // Runs work on a thread of its own and waits for it under the hang guard: false when it has not
    // returned by then (the thread is joined once the file answers, so that the test can end).
    template <typename Work>
    bool returnsWithoutTheFile (UnansweringFile& file, Work&& work)
    {
        std::atomic<bool> done { false };
        std::thread worker ([&] { work(); done = true; });
        const bool returned = quorvane::test::waitUntil ([&] { return done.load(); });
        file.release();
        worker.join();
        return returned;
    }
} // namespace

// Held while examining the header (at the first opening), or in the middle of decoding (after the
// header was read): either way nothing waits for the file but the loader.
TEST (UnansweredFileThreads, NothingButTheLoaderWaitsForAFileThatDoesNotAnswer)
{
    const TemporaryFolder folder;

    struct Case
    {
        const char* where;
        int opensAnswered, accessesAnswered, stateWhileHeld;
    };
    const Case cases[] = {
        { "examining", 0, 0, SampleFileManager::created },
        { "decoding", 1, 20, SampleFileManager::queued },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.where);
        // A file of its own: the caches made at the end of a case know the file of that case.
        const auto file = folder.write (juce::String (c.where) + ".wav", noise (4));
        quorvane::test::OfflineWaitClock clock;
        UnansweringFile share (file, c.opensAnswered, c.accessesAnswered);
        SampleFileManager::SampleEntry::Ptr entry;

        {
            // The host's thread loads the document, plays in real time and closes the engine while
            // the loader sits in the read.
            Engine engine;
            ASSERT_TRUE (engine.load (mediaDocument (file.getFullPathName())));
            ASSERT_TRUE (share.waitUntilHeld());
            entry = SampleDataCache::getInstance()->find (file.getFullPathName());
            ASSERT_NE (entry, nullptr);
            EXPECT_EQ (entry->getState(), c.stateWhileHeld);

            engine.prepare (48000.0, 256, 2, false);
            for (int block = 0; block < 50; ++block)
                EXPECT_TRUE (quorvane::test::allFinite (engine.block (256, 0.1f)));
            quorvane::test::pumpMessages (0);
        }

        // Until the file has not answered for a while, the shutdown would wait for the loader to
        // finish its chunk; from then on it leaves the loader behind in the read.
        EXPECT_FALSE (SampleDataCache::getInstance()->isLoaderWaitingOnUnansweredFile());
        clock.advance (SampleDataCache::unansweredMs);
        EXPECT_TRUE (SampleDataCache::getInstance()->isLoaderWaitingOnUnansweredFile());
        EXPECT_GE (entry->getMsWithoutAnswer(), SampleDataCache::unansweredMs);

        EXPECT_TRUE (returnsWithoutTheFile (share, [] { juce::DeletedAtShutdown::deleteAll(); }));
        EXPECT_EQ (SampleDataCache::getInstanceWithoutCreating(), nullptr);
        EXPECT_EQ (ConvolutionDataCache::getInstanceWithoutCreating(), nullptr);
        EXPECT_EQ (share.getAccessesFromTestThread(), 0);

        // The loader left behind returns from the read into the cache it was left with, and ends.
        EXPECT_TRUE (quorvane::test::waitUntil ([&entry] { return entry->getMsWithoutAnswer() == 0; }));

        // Caches made anew serve files as before.
        Engine engine;
        ASSERT_TRUE (engine.load (mediaDocument (file.getFullPathName())));
        engine.prepare (48000.0, 256, 2, true);
        const auto out = engine.block (256, 0.0f); // silent input: what sounds is the Sample device
        EXPECT_GT (out.getMagnitude (0, 256), 0.0f);
    }
}

// Offline a block waits for the file however long it takes, but not past a stop: the host's
// release from another thread, or a render host told to stop.
TEST (UnansweredFileThreads, AnOfflineBlockWaitingForAFileThatDoesNotAnswerEndsOnAStop)
{
    const TemporaryFolder folder;

    for (const bool everyWait : { false, true })
    {
        SCOPED_TRACE (everyWait ? "every wait stopped" : "released");
        const auto file = folder.write (everyWait ? "stopped.wav" : "released.wav", noise (1));
        UnansweringFile share (file);
        Engine engine;
        ASSERT_TRUE (engine.load (mediaDocument (file.getFullPathName())));

        juce::AudioBuffer<float> out;
        std::thread audio ([&]
        {
            engine.prepare (48000.0, 256, 2, true);
            out = engine.block (256, 0.1f);
        });

        ASSERT_TRUE (quorvane::test::waitUntilWaiting (1));
        if (everyWait)
            OfflineWait::stopEveryWait();
        else
            tarvexlib::TarvexCore::release (engine.holder);
        EXPECT_TRUE (returnsWithoutTheFile (share, [&audio] { audio.join(); }));

        EXPECT_EQ (tarvexlib::TarvexCore::getOfflineWaitsExpired (engine.holder), 0);
        EXPECT_TRUE (quorvane::test::allFinite (out));
        OfflineWait::stopEveryWait (false);
    }
}
} // namespace tarvex::test
