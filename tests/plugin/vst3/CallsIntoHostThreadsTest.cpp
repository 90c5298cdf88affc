// The calls the plug-in makes into a host through one handler, and the host's letting go of it:
// closing waits for the calls inside on other threads until they leave, gives up after its bound
// on one the host answers only later, never waits for a call on its own thread, and lets no call
// in once closed. What the calls use of the host's goes once, when closed and none is inside: by
// the closing, or by the last call out, before it leaves.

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
    // A call that leaves once the closing has begun is waited for, and has let go of the host's
    // handler when the closing returns.
    {
        std::atomic<int> lettingGo { 0 };
        CallsIntoHost calls ([&] { lettingGo.fetch_add (1); });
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
        EXPECT_EQ (lettingGo.load(), 1);
        call.join();
        EXPECT_FALSE (CallsIntoHost::Inside (calls)) << "a call entered once closed";
        EXPECT_EQ (lettingGo.load(), 1);
    }

    // None inside: the closing lets go.
    {
        std::atomic<int> lettingGo { 0 };
        CallsIntoHost calls ([&] { lettingGo.fetch_add (1); });
        EXPECT_TRUE (calls.close (shortBound));
        EXPECT_EQ (lettingGo.load(), 1);
    }

    // A call the host answers only once the closing has returned is given up on at the bound; it
    // lets go of the handler as it leaves, however late.
    {
        std::atomic<int> lettingGo { 0 };
        CallsIntoHost calls ([&] { lettingGo.fetch_add (1); });
        std::atomic<bool> entered { false }, closed { false };
        std::atomic<int> lettingGoBeforeLeaving { -1 };
        std::thread call ([&]
        {
            {
                const CallsIntoHost::Inside inside (calls);
                entered.store (true);
                while (! closed.load())
                    std::this_thread::yield();
            }
            lettingGoBeforeLeaving.store (lettingGo.load());
        });
        ASSERT_TRUE (test::waitUntil ([&] { return entered.load(); }));
        EXPECT_FALSE (calls.close (shortBound));
        EXPECT_EQ (lettingGo.load(), 0) << "let go of while a call was inside";
        closed.store (true);
        call.join();
        EXPECT_EQ (lettingGoBeforeLeaving.load(), 1);
    }

    // Closed from within a call on the same thread (a host letting go from within our call): let
    // go of as that call leaves.
    {
        std::atomic<int> lettingGo { 0 };
        CallsIntoHost calls ([&] { lettingGo.fetch_add (1); });
        {
            const CallsIntoHost::Inside inside (calls);
            ASSERT_TRUE (inside);
            EXPECT_TRUE (calls.close (longBound));
            EXPECT_EQ (lettingGo.load(), 0);
        }
        EXPECT_EQ (lettingGo.load(), 1);
    }
}
} // namespace quorvane
