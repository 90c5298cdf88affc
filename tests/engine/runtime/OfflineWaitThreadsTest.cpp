#include "engine/runtime/EngineFixtures.h"
#include "runtime/OfflineWait.h"
#include "support/OfflineWaitControl.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace tarvex::test
{
using quorvane::test::OfflineWaitClock;
using quorvane::test::waitUntilWaiting;

// A wait ends with its answer however late that comes, and gives up only at its limit, counting it.
TEST (OfflineWaitThreads, EndsWithTheAnswerAndGivesUpOnlyAtItsLimit)
{
    struct Case
    {
        const char* what;
        juce::uint32 elapsedMs;
        bool answered;
    };
    const Case cases[] = {
        { "answered after nine minutes", 9u * 60u * 1000u, true },
        { "answered a moment before the limit", OfflineWait::limitMs - 1, true },
        { "unanswered at the limit", OfflineWait::limitMs, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        OfflineWaitClock clock;
        std::atomic<bool> answer { false };
        int expired = 0;
        bool result = false;
        std::thread waiter ([&] { result = OfflineWait::until ([&answer] { return answer.load(); }, expired); });

        ASSERT_TRUE (waitUntilWaiting (1));
        clock.advance (c.elapsedMs);
        if (c.answered)
        {
            answer = true;
            OfflineWait::notify();
        }
        waiter.join();

        EXPECT_EQ (result, c.answered);
        EXPECT_EQ (expired, c.answered ? 0 : 1);
    }
}

// A stop ends a wait without its answer and without counting it as given up: the wait's own stop
// (an engine released or going) or the stop of every wait (a render host told to stop), which also
// ends every wait begun later at once.
TEST (OfflineWaitThreads, AStopEndsAWaitWithoutCountingIt)
{
    for (const bool everyWait : { false, true })
    {
        SCOPED_TRACE (everyWait ? "every wait" : "its own");
        std::atomic<bool> stop { false };
        int expired = 0;
        bool result = true;
        std::thread waiter ([&] { result = OfflineWait::until ([] { return false; }, expired, &stop); });

        ASSERT_TRUE (waitUntilWaiting (1));
        if (everyWait)
            OfflineWait::stopEveryWait();
        else
            stop = true; // seen at the next recheck, without a notify
        waiter.join();

        EXPECT_FALSE (result);
        EXPECT_EQ (expired, 0);
        EXPECT_FALSE (OfflineWait::until ([] { return false; }, expired, &stop));
        EXPECT_EQ (expired, 0);
        OfflineWait::stopEveryWait (false);
    }
}

namespace
{
    constexpr float level = 0.5f;

    struct HeldBuild
    {
        HeldBuild()
        {
            EXPECT_TRUE (engine.load (SmallDocument {}));
            engine.holder->liveHostValues.macro[0] = level;
            engine.builder().holdBuildsForTests (true);
        }

        // Prepares offline and plays the first block on an audio thread of its own; the prepare
        // waits for the build, which the builder holds back.
        void start()
        {
            audio = std::thread ([this]
            {
                engine.prepare (48000.0, 512, 2, true);
                firstBlock = engine.block();
            });
        }

        int expired() { return tarvexlib::TarvexCore::getOfflineWaitsExpired (engine.holder); }

        Engine engine;
        std::thread audio;
        juce::AudioBuffer<float> firstBlock;
    };
} // namespace

// A build held back far past the five seconds an offline block once gave it is still waited for:
// the first block plays it from its first sample.
TEST (OfflineWaitThreads, OfflineBlockWaitsForABuildHeldBackPastTheOldLimit)
{
    OfflineWaitClock clock;
    HeldBuild held;
    held.start();

    ASSERT_TRUE (waitUntilWaiting (1));
    clock.advance (9u * 60u * 1000u);
    held.engine.builder().holdBuildsForTests (false);
    held.audio.join();

    EXPECT_EQ (held.expired(), 0);
    EXPECT_NEAR (held.firstBlock.getSample (0, 0), level, 1.0e-5f);
    EXPECT_NEAR (held.firstBlock.getSample (1, 511), level, 1.0e-5f);
}

// The host's release, from another thread while the audio thread waits offline in a prepare (or a
// block), ends the wait; the prepare returns at once, unanswered, without counting it.
TEST (OfflineWaitThreads, ReleaseEndsAWaitInProgress)
{
    HeldBuild held;
    held.start();

    ASSERT_TRUE (waitUntilWaiting (1));
    tarvexlib::TarvexCore::release (held.engine.holder);
    held.audio.join();

    EXPECT_EQ (held.expired(), 0);
    EXPECT_EQ (held.firstBlock.getMagnitude (0, 512), 0.0f);

    // A prepare lets blocks wait again: this one waits for the build until it comes.
    held.engine.builder().holdBuildsForTests (false);
    held.engine.prepare (48000.0, 512, 2, true);
    EXPECT_NEAR (held.engine.block().getSample (0, 0), level, 1.0e-5f);
}

// A builder that stops reports nothing more: the wait ends there, without reaching its limit, and
// the block is silent.
TEST (OfflineWaitThreads, StoppingBuilderEndsTheWait)
{
    HeldBuild held;
    held.start();

    ASSERT_TRUE (waitUntilWaiting (1));
    held.engine.builder().stop();
    held.audio.join();

    EXPECT_EQ (held.expired(), 0);
    EXPECT_EQ (held.firstBlock.getMagnitude (0, 512), 0.0f);
}
} // namespace tarvex::test
