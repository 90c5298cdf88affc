#include "runtime/FileAccessWatch.h"
#include "runtime/OfflineWait.h"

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
