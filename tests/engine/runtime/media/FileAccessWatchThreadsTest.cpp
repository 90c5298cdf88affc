#include "runtime/media/FileAccessWatch.h"
#include "runtime/OfflineWait.h"
#include "support/OfflineWaitControl.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace tarvex::test
{
namespace
{
    // OfflineWait's clock for the test: the accessing thread reads the time its accesses start at;
    // the watching thread's first reading lets the access under way end and the next one begin
    // before it returns, as a watcher that is preempted at the wrong moment sees it.
    struct SwitchingClock
    {
        static inline std::atomic<std::thread::id> accessor;
        static inline std::atomic<juce::uint32> accessStart { 0 };
        static inline std::atomic<bool> switchOnNextReading { false }, leaveFirst { false }, inSecond { false };

        static juce::uint32 read() noexcept
        {
            if (std::this_thread::get_id() == accessor.load())
                return accessStart.load();

            if (switchOnNextReading.exchange (false))
            {
                accessStart = 4000;
                leaveFirst = true;
                while (! inSecond.load())
                    std::this_thread::yield();
            }
            return 6000;
        }
    };
} // namespace

// A watcher reads how long the access under way has lasted as one access's time: an access that
// ended while it looked (and the next one that began) never adds up with the other into a time
// that neither lasted, which would take a file whose reads each answer for one that does not.
TEST (FileAccessWatchThreads, AWatcherNeverPairsOneAccesssStartWithAnothersTime)
{
    FileAccessWatch watch;
    std::atomic<bool> inFirst { false }, done { false };

    const auto previousClock = OfflineWait::clock.load();
    OfflineWait::clock = &SwitchingClock::read;

    std::thread accessing ([&]
    {
        SwitchingClock::accessor = std::this_thread::get_id();
        const FileAccessWatch::Timing timed (watch);
        {
            const FileAccessWatch::Access first;
            inFirst = true;
            while (! SwitchingClock::leaveFirst.load())
                std::this_thread::yield();
        }
        {
            const FileAccessWatch::Access second;
            SwitchingClock::inSecond = true;
            while (! done.load())
                std::this_thread::yield();
        }
    });

    while (! inFirst.load())
        std::this_thread::yield();
    SwitchingClock::switchOnNextReading = true;
    EXPECT_EQ (watch.getMsInAccess(), 2000u);

    done = true;
    accessing.join();
    OfflineWait::clock = previousClock;
    EXPECT_EQ (watch.getMsInAccess(), 0u);
}
} // namespace tarvex::test

namespace tarvex::test
{
// An access that walks to a file is one access from its start to its end, whose steps each name
// the file system they touch: what it does between its steps counts too, at the file system it last
// named, from that step's start, so that a call on the way that never returns is seen waiting
// however it is made. A step that names none leaves the access where it was.
TEST (FileAccessWatchThreads, AWalksStepsAreTimedWhereTheyLastWere)
{
    using Step = FileAccessWatch::Step;
    constexpr FileAccessWatch::Place share = 42;
    quorvane::test::OfflineWaitClock clock;
    FileAccessWatch watch;
    const auto seen = [&watch] { return watch.getAccessUnderWay(); };

    const FileAccessWatch::Timing timed (watch);
    {
        const FileAccessWatch::Access walking (FileAccessWatch::unknownPlace, Step::find);
        clock.advance (30);
        EXPECT_EQ (seen().ms, 30u);
        EXPECT_EQ (seen().place, FileAccessWatch::unknownPlace);
        {
            const FileAccessWatch::Access looking (share, Step::find);
            clock.advance (20);
        }
        {
            const FileAccessWatch::Access unnamed;
            clock.advance (40);
        }
        EXPECT_EQ (seen().ms, 60u);
        EXPECT_EQ (seen().place, share);
        EXPECT_EQ (seen().step, Step::find);
    }
    EXPECT_EQ (seen().ms, 0u);
    EXPECT_EQ (seen().place, FileAccessWatch::unknownPlace);

    const FileAccessWatch::Access reading (share);
    clock.advance (10);
    EXPECT_EQ (seen().ms, 10u);
    EXPECT_EQ (seen().step, Step::read);
}
} // namespace tarvex::test

namespace tarvex::test
{
namespace
{
    // OfflineWait's clock for the test: the accessing thread reads the start it is given, and may
    // be held in that reading until the watcher has looked; the watcher reads a time well after.
    struct HoldingClock
    {
        static constexpr juce::uint32 watcherTime = 10000;
        static inline std::atomic<std::thread::id> accessor;
        static inline std::atomic<juce::uint32> nextStart { 0 };
        static inline std::atomic<bool> holdNextReading { false }, holding { false }, looked { false };

        static juce::uint32 read() noexcept
        {
            if (std::this_thread::get_id() != accessor.load())
                return watcherTime;

            if (holdNextReading.exchange (false))
            {
                holding = true;
                while (! looked.load())
                    std::this_thread::yield();
            }
            return nextStart.load();
        }
    };
} // namespace

// A step is published whole: a watcher that looks while the next step begins (its thread
// preempted as it takes the step's start) sees the step before, or the next, never one's place
// with the other's start: a share's long wait is never shown at the local disk after it, nor the
// local disk's fresh start at the share.
TEST (FileAccessWatchThreads, AWatcherNeverSeesOneStepsPlaceWithAnothersStart)
{
    using Step = FileAccessWatch::Step;
    constexpr FileAccessWatch::Place share = 42, local = 7;
    FileAccessWatch watch;

    const auto previousClock = OfflineWait::clock.load();
    OfflineWait::clock = &HoldingClock::read;

    std::thread accessing ([&]
    {
        HoldingClock::accessor = std::this_thread::get_id();
        const FileAccessWatch::Timing timed (watch);
        const FileAccessWatch::Access walking (FileAccessWatch::unknownPlace, Step::find);
        {
            HoldingClock::nextStart = 0;
            const FileAccessWatch::Access reading (share);
        }
        HoldingClock::nextStart = HoldingClock::watcherTime;
        HoldingClock::holdNextReading = true;
        const FileAccessWatch::Access looking (local, Step::find);
    });

    while (! HoldingClock::holding.load())
        std::this_thread::yield();
    const auto seen = watch.getAccessUnderWay();
    HoldingClock::looked = true;
    accessing.join();
    OfflineWait::clock = previousClock;

    const bool atTheShare = seen.place == share && seen.ms == HoldingClock::watcherTime && seen.step == Step::read;
    const bool atTheDisk = seen.place == local && seen.ms == 0 && seen.step == Step::find;
    EXPECT_TRUE (atTheShare || atTheDisk) << "place " << seen.place << ", " << seen.ms << " ms";
}
} // namespace tarvex::test

namespace tarvex::test
{
// Steps begun and ended on one thread as fast as it can, a share's and the local disk's by turns,
// while a watcher looks as fast as it can: every look sees one step whole, or none.
TEST (FileAccessWatchThreads, AWatcherOfStepsInQuickSuccessionSeesEachWhole)
{
    using Step = FileAccessWatch::Step;
    constexpr FileAccessWatch::Place share = 42, local = 7;
    FileAccessWatch watch;
    std::atomic<bool> done { false };
    std::atomic<int> walks { 0 };

    const auto previousClock = OfflineWait::clock.load();
    OfflineWait::clock = &HoldingClock::read;
    HoldingClock::nextStart = HoldingClock::watcherTime; // a walk starts now, as seen

    std::thread accessing ([&]
    {
        HoldingClock::accessor = std::this_thread::get_id();
        const FileAccessWatch::Timing timed (watch);
        while (! done.load())
        {
            const FileAccessWatch::Access walking (FileAccessWatch::unknownPlace, Step::find);
            HoldingClock::nextStart = 0;
            {
                const FileAccessWatch::Access reading (share);
            }
            HoldingClock::nextStart = HoldingClock::watcherTime;
            const FileAccessWatch::Access looking (local, Step::find);
            ++walks;
        }
    });

    while (walks.load() == 0)
        std::this_thread::yield();
    int mixed = 0;
    for (int look = 0; look < 200000; ++look)
    {
        const auto seen = watch.getAccessUnderWay();
        const bool whole = (seen.place == share && seen.ms == HoldingClock::watcherTime && seen.step == Step::read)
                        || (seen.place == local && seen.ms == 0 && seen.step == Step::find)
                        || (seen.place == FileAccessWatch::unknownPlace && seen.ms == 0);
        mixed += whole ? 0 : 1;
    }
    done = true;
    accessing.join();
    OfflineWait::clock = previousClock;
    EXPECT_EQ (mixed, 0);
}
} // namespace tarvex::test
