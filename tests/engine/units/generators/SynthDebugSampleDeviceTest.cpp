#include "engine/units/RuntimeDeviceFixture.h"

#include "catalogue/generators/DataModelDebugSampleDevice.h"
#include "runtime/media/SampleDataCache.h"
#include "support/AllocationCounter.h"
#include "support/MessagePump.h"
#include "support/OfflineWaitControl.h"
#include "support/SampleFileFixtures.h"
#include "support/WatchedFifo.h"
#include "units/generators/SynthDebugSampleDevice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace tarvex::test
{
namespace
{
// Offline, so that each block waits for the sample loader as a render does (once it has asked).
struct SamplePlayer : RuntimeDevice<DataModelDebugSampleDevice>
{
    SamplePlayer() : RuntimeDevice (10010) { context.nonRealtime = true; }

    void load (const juce::String& path)
    {
        set (device.getPath(), path);
        block();
    }

    void reset() { runCommand (*unit, CommandIndex::resetState); }

    std::vector<Frame> play (int n)
    {
        std::vector<Frame> out ((size_t) n);
        for (auto& frame : out)
            frame = sample ({});
        return out;
    }

    const SampleFileManager::SampleEntry* held() const { return dynamic_cast<SynthDebugSampleDevice&> (*unit).getSample(); }

    // What the unit has asked the loader for.
    const SampleFileManager::SampleRequest& request() const { return dynamic_cast<SynthDebugSampleDevice&> (*unit).getRequest(); }

    // Real time: sets the path and plays blocks of 64 frames until the loader has handed the file
    // over (for at most about five seconds); then the frames from the block in which it arrived.
    // The frames played before that go to `before`.
    std::vector<Frame> playUntilHandedOver (const juce::String& path, int frames, std::vector<Frame>* before = nullptr)
    {
        const auto* old = held();
        set (device.getPath(), path);
        for (int i = 0; i < 5000; ++i)
        {
            block();
            if (held() != old)
                return play (frames);
            const auto played = play (64);
            if (before != nullptr)
                before->insert (before->end(), played.begin(), played.end());
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        ADD_FAILURE() << "the loader never handed over " << path;
        return {};
    }
};

float ramp (int channel, int frame) { return (channel == 0 ? 1.0f : -1.0f) * (float) (frame + 1) / 128.0f; }

void expectRamp (const std::vector<Frame>& out, int frames, bool mono)
{
    for (int i = 0; i < (int) out.size(); ++i)
    {
        const float left = i < frames ? ramp (0, i) : 0.0f;
        const float right = i < frames ? (mono ? left : ramp (1, i)) : 0.0f;
        ASSERT_NEAR (out[(size_t) i].left, left, 1e-4f) << i;
        ASSERT_NEAR (out[(size_t) i].right, right, 1e-4f) << i;
    }
}
} // namespace

TEST (SynthDebugSampleDevice, PlaysOnceFromEachReset)
{
    const TemporaryFolder folder;
    folder.write ("s.wav", makeWav ({ .numChannels = 2, .numFrames = 100, .sample = ramp }));
    SamplePlayer player;
    player.load (folder.path ("s.wav"));

    // Initialising the unit reset it, and nothing has played since: the file starts at once.
    expectRamp (player.play (150), 100, false);
    ASSERT_NE (player.held(), nullptr);

    player.reset();
    expectRamp (player.play (150), 100, false);

    player.reset();
    expectRamp (player.play (120), 100, false);
}

TEST (SynthDebugSampleDevice, NewPathStopsPlaybackAndMissingPathKeepsTheOldFile)
{
    const TemporaryFolder folder;
    folder.write ("a.wav", makeWav ({ .numChannels = 2, .numFrames = 100, .sample = ramp }));
    folder.write ("mono.wav", makeWav ({ .numChannels = 1, .numFrames = 40, .sample = ramp }));
    SamplePlayer player;
    player.load (folder.path ("a.wav"));
    player.reset();
    player.play (5);

    player.load (folder.path ("mono.wav"));
    EXPECT_EQ (player.play (5), std::vector<Frame> (5));

    player.reset();
    expectRamp (player.play (60), 40, true);

    player.load (folder.path ("missing.wav"));
    player.load ({});
    player.reset();
    expectRamp (player.play (60), 40, true);
}

// Switched off (its switch changes only in silence), the device plays silence and asks the loader
// for no file, offline as in real time, so that nothing reads or waits for it; switched on, it
// asks for its file and plays it.
TEST (SynthDebugSampleDevice, SwitchedOffItPlaysSilenceAndAsksForNoFile)
{
    using SampleFileManager::SampleDataCache;
    const TemporaryFolder folder;
    for (const bool offline : { true, false })
    {
        SCOPED_TRACE (offline ? "offline" : "real time");
        // A file of its own: the module-wide cache keeps the other for a while.
        const auto path = folder.write (offline ? "offline.wav" : "realtime.wav", makeWav ({ .numChannels = 2, .numFrames = 100, .sample = ramp }))
                              .getFullPathName();
        SamplePlayer player;
        player.context.nonRealtime = offline;
        player.set (player.device.getOn(), false);
        player.load (path);
        for (int block = 0; block < 3; ++block)
        {
            EXPECT_EQ (player.play (64), std::vector<Frame> (64));
            player.block();
        }
        EXPECT_EQ (player.held(), nullptr);
        EXPECT_EQ (player.request().getName(), juce::String());
        EXPECT_EQ (SampleDataCache::getInstance()->find (path), nullptr);
        EXPECT_EQ (player.context.offlineWaitsExpired + player.context.offlineWaitsUnanswered, 0);

        player.set (player.device.getOn(), true);
        player.reset();
        if (offline)
        {
            player.block();
            expectRamp (player.play (150), 100, false);
        }
        else
        {
            expectRamp (player.playUntilHandedOver (path, 150), 100, false);
        }
        EXPECT_NE (SampleDataCache::getInstance()->find (path), nullptr);
    }
}

// In real time the loader answers some blocks after a voice has started ("always on" starts it
// with the graph): a file arriving before anything has played since the reset plays from its start
// at once; one arriving in the middle of playback stops it until the next reset.
TEST (SynthDebugSampleDevice, RealTimeHandOverPlaysBeforePlaybackAndStopsItAfter)
{
    const TemporaryFolder folder;
    folder.write ("first.wav", makeWav ({ .numChannels = 2, .numFrames = 100, .sample = ramp }));
    folder.write ("second.wav", makeWav ({ .numChannels = 1, .numFrames = 40, .sample = ramp }));
    SamplePlayer player;
    player.context.nonRealtime = false;

    player.reset();
    std::vector<Frame> waiting;
    expectRamp (player.playUntilHandedOver (folder.path ("first.wav"), 150, &waiting), 100, false);
    EXPECT_EQ (waiting, std::vector<Frame> (waiting.size()));

    player.reset();
    player.play (5);
    EXPECT_EQ (player.playUntilHandedOver (folder.path ("second.wav"), 50), std::vector<Frame> (50));

    player.reset();
    expectRamp (player.play (60), 40, true);
}

// Paths that name no regular file fail as a missing one does: the held file stays, offline blocks
// do not wait for a file that never comes, and the FIFO is never opened.
TEST (SynthDebugSampleDevice, SpecialFilesKeepTheHeldFileAndAreNotOpened)
{
    const TemporaryFolder folder;
    folder.write ("a.wav", makeWav ({ .numChannels = 2, .numFrames = 100, .sample = ramp }));
    folder.folder.getChildFile ("folder.wav").createDirectory();
    const WatchedFifo fifo (folder.folder.getChildFile ("pipe.wav"));
    ASSERT_TRUE (fifo.exists());

    for (const bool offline : { true, false })
    {
        SamplePlayer player;
        player.context.nonRealtime = offline;
        if (offline)
        {
            player.load (folder.path ("a.wav"));
            player.play (1);
        }
        else
        {
            player.playUntilHandedOver (folder.path ("a.wav"), 1);
        }
        ASSERT_NE (player.held(), nullptr);

        for (const auto& path : { fifo.getPath(), folder.path ("folder.wav") })
        {
            SCOPED_TRACE ((offline ? "offline " : "real time ") + path);
            player.load (path);
            for (int block = 0; block < 5; ++block)
            {
                player.block();
                player.play (1);
            }
            player.reset();
            expectRamp (player.play (120), 100, false);
        }
    }

    EXPECT_FALSE (fifo.wasOpenedForReading());
}

// Offline, the block that asks for a file waits for the loader however long it takes (here held back
// far past the second it once waited), and plays the file from its first frame; a loader that
// stops at shutdown ends the wait without the file.
TEST (SynthDebugSampleDeviceThreads, OfflineBlockWaitsForTheLoaderUntilItAnswersOrStops)
{
    using SampleFileManager::SampleDataCache;
    const TemporaryFolder folder;
    folder.write ("late.wav", makeWav ({ .numChannels = 2, .numFrames = 100, .sample = ramp }));

    for (const bool loaderStops : { false, true })
    {
        SCOPED_TRACE (loaderStops ? "loader stops" : "loader answers late");
        quorvane::test::OfflineWaitClock clock;
        SamplePlayer player;
        SampleDataCache::getInstance()->holdLoaderForTests (true);

        std::vector<Frame> played;
        std::thread audio ([&]
        {
            player.load (folder.path ("late.wav"));
            played = player.play (150);
        });
        ASSERT_TRUE (quorvane::test::waitUntilWaiting (1));
        if (loaderStops)
        {
            SampleDataCache::deleteInstance();
        }
        else
        {
            clock.advance (9u * 60u * 1000u);
            SampleDataCache::getInstance()->holdLoaderForTests (false);
        }
        audio.join();

        EXPECT_EQ (player.context.offlineWaitsExpired, 0);
        if (loaderStops)
        {
            EXPECT_EQ (player.held(), nullptr);
        }
        else
        {
            ASSERT_NE (player.held(), nullptr);
            expectRamp (played, 100, false);
        }
    }
}

// A wait that gave up at its limit is not waited for again by the blocks after it: a render would
// otherwise wait the limit once a block for a loader that never answers. The next file asked for
// is waited for anew.
TEST (SynthDebugSampleDeviceThreads, AWaitThatGaveUpIsNotRepeatedUntilTheNextFile)
{
    using SampleFileManager::SampleDataCache;
    const TemporaryFolder folder;
    folder.write ("a.wav", makeWav ({ .numFrames = 100 }));
    folder.write ("b.wav", makeWav ({ .numFrames = 100 }));

    const quorvane::test::OfflineWaitClock clock (OfflineWait::limitMs); // every wait reaches its limit at once
    SamplePlayer player;
    SampleDataCache::getInstance()->holdLoaderForTests (true);

    player.load (folder.path ("a.wav"));
    player.play (1);
    EXPECT_EQ (player.context.offlineWaitsExpired, 1);
    for (int block = 0; block < 3; ++block)
    {
        player.block();
        player.play (1);
    }
    EXPECT_EQ (player.context.offlineWaitsExpired, 1);

    // Once the file has come at last, the next one is waited for again.
    SampleDataCache::getInstance()->holdLoaderForTests (false);
    EXPECT_TRUE (quorvane::test::waitUntil ([&player] { player.block(); return player.held() != nullptr; }));
    SampleDataCache::getInstance()->holdLoaderForTests (true);
    player.load (folder.path ("b.wav"));
    player.play (1);
    EXPECT_EQ (player.context.offlineWaitsExpired, 2);

    SampleDataCache::getInstance()->holdLoaderForTests (false);
}

// The file a player lets go of as it takes another goes back to the loader, which drops it
// without waiting for anything else to happen (nothing else is asked for here), so that the
// file's countdown starts and a quiet host does not keep it.
TEST (SynthDebugSampleDeviceThreads, TheLoaderDropsTheFileAPlayerLetGoOfUnasked)
{
    using SampleFileManager::SampleDataCache;
    juce::DeletedAtShutdown::deleteAll(); // a fresh cache: no other file's countdown wakes the loader
    const TemporaryFolder folder;
    const auto first = folder.write ("let-go.wav", makeWav ({ .numChannels = 2, .numFrames = 100, .sample = ramp })).getFullPathName();
    const auto second = folder.write ("taken.wav", makeWav ({ .numChannels = 2, .numFrames = 100, .sample = ramp })).getFullPathName();
    SamplePlayer player;
    player.context.nonRealtime = false;
    player.playUntilHandedOver (first, 1);
    player.playUntilHandedOver (second, 1);

    // Held by the cache and by this look alone.
    EXPECT_TRUE (quorvane::test::waitUntil ([&first]
    {
        const auto entry = SampleDataCache::getInstance()->find (first);
        return entry != nullptr && entry->getReferenceCount() == 2;
    }));
}

TEST (SynthDebugSampleDevice, TakingAFileAndPlayingDoNotAllocate)
{
    const TemporaryFolder folder;
    folder.write ("a.wav", makeWav ({ .numFrames = 300 }));
    folder.write ("b.wav", makeWav ({ .numChannels = 2, .numFrames = 200 }));
    SamplePlayer player;
    const juce::String a = folder.path ("a.wav"), b = folder.path ("b.wav");
    // Warm the hand-over: both files known to the cache before counting.
    for (const auto& path : { a, b, a })
    {
        player.load (path);
        player.play (1);
    }

    float peak = 0.0f;
    const quorvane::test::AllocationCounter counter;
    for (int block = 0; block < 8; ++block)
    {
        player.device.getPath().committedValue = block % 2 == 0 ? b : a;
        player.block();
        player.reset();
        for (int i = 0; i < 64; ++i)
            peak = std::max (peak, std::abs (player.sample ({}).left));
        player.publish();
    }

    EXPECT_EQ (counter.allocations(), 0);
    EXPECT_GT (peak, 0.0f);
}
} // namespace tarvex::test
