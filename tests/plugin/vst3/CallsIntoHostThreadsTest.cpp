// The calls the plug-in makes into a host through one handler, and the host's letting go of it:
// closing waits for the calls inside on other threads until they leave, gives up after its bound
// on one the host answers only later, never waits for a call on its own thread, and lets no call
// in once closed.

#include "vst3/CallsIntoHost.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace quorvane
{
namespace
{
    constexpr std::chrono::milliseconds longBound { test::hangGuardMs };
    constexpr std::chrono::milliseconds shortBound { 1 };
} // namespace

TEST (CallsIntoHostThreads, ClosingWaitsForTheCallsInsideOnOtherThreadsUntilTheBound)
{
    // A call that leaves once the closing has begun is waited for.
    {
        CallsIntoHost calls;
        std::atomic<bool> entered { false }, closing { false }, left { false };
        std::thread call ([&]
        {
            const CallsIntoHost::Inside inside (calls);
            ASSERT_TRUE (inside);
            entered.store (true);
            while (! closing.load())
                std::this_thread::yield();
            left.store (true);
        });
        ASSERT_TRUE (test::waitUntil ([&] { return entered.load(); }));
        closing.store (true);
        EXPECT_TRUE (calls.close (longBound));
        EXPECT_TRUE (left.load());
        call.join();
        EXPECT_FALSE (CallsIntoHost::Inside (calls)) << "a call entered once closed";
    }

    // A call the host answers only once the closing has returned is given up on at the bound.
    {
        CallsIntoHost calls;
        std::atomic<bool> entered { false }, closed { false };
        std::thread call ([&]
        {
            const CallsIntoHost::Inside inside (calls);
            entered.store (true);
            while (! closed.load())
                std::this_thread::yield();
        });
        ASSERT_TRUE (test::waitUntil ([&] { return entered.load(); }));
        EXPECT_FALSE (calls.close (shortBound));
        closed.store (true);
        call.join();
    }

    // Closed from within a call on the same thread (a host letting go from within our call).
    {
        CallsIntoHost calls;
        const CallsIntoHost::Inside inside (calls);
        ASSERT_TRUE (inside);
        EXPECT_TRUE (calls.close (longBound));
    }
}
} // namespace quorvane
