// The calls the plug-in makes into a host through one object of the host's, and the host's taking
// it back: closing waits for the calls inside on other threads until they leave, gives up after its
// bound on one the host answers only later, never waits for a call on its own thread, and lets no
// call in once closed. What the calls hold of the host's goes back once, within the closing,
// whether or not a call is still inside; a call that leaves later touches nothing of it.

#include "vst3/CallsIntoHost.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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
    // A call that leaves a while after the closing has begun is waited for; what it held goes back
    // after. (The call stays a while, unless the closing returns under it, which it must not.)
    {
        std::atomic<int> givenBack { 0 };
        CallsIntoHost calls ([&] { givenBack.fetch_add (1); });
        std::atomic<bool> entered { false }, closing { false }, closed { false }, left { false }, closedUnderTheCall { false };
        std::atomic<int> givenBackWhileInside { -1 };
        std::thread call ([&]
        {
            const CallsIntoHost::Inside inside (calls);
            ASSERT_TRUE (inside);
            entered.store (true);
            while (! closing.load())
                std::this_thread::yield();
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds (200);
            while (! closed.load() && std::chrono::steady_clock::now() < until)
                std::this_thread::yield();
            closedUnderTheCall.store (closed.load());
            givenBackWhileInside.store (givenBack.load());
            left.store (true);
        });
        ASSERT_TRUE (test::waitUntil ([&] { return entered.load(); }));
        closing.store (true);
        EXPECT_TRUE (calls.close (longBound));
        closed.store (true);
        EXPECT_TRUE (left.load());
        EXPECT_FALSE (closedUnderTheCall.load());
        EXPECT_EQ (givenBackWhileInside.load(), 0);
        EXPECT_EQ (givenBack.load(), 1);
        call.join();
        EXPECT_FALSE (CallsIntoHost::Inside (calls)) << "a call entered once closed";
        EXPECT_TRUE (calls.close (longBound)) << "closed again, with nothing inside";
        EXPECT_EQ (givenBack.load(), 1);
    }

    // None inside: given back by the closing.
    {
        std::atomic<int> givenBack { 0 };
        CallsIntoHost calls ([&] { givenBack.fetch_add (1); });
        EXPECT_TRUE (calls.close (shortBound));
        EXPECT_EQ (givenBack.load(), 1);
    }

    // A call the host answers only once the closing has returned is given up on at the bound;
    // what it held is given back before the closing returns, and its leaving later gives back
    // nothing more.
    {
        std::atomic<int> givenBack { 0 };
        CallsIntoHost calls ([&] { givenBack.fetch_add (1); });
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
        EXPECT_EQ (givenBack.load(), 1) << "still held when the host took it back";
        closed.store (true);
        call.join();
        EXPECT_EQ (givenBack.load(), 1);
    }

    // Closed from within a call on the same thread (a host taking back from within our call): not
    // waited for, and given back there.
    {
        std::atomic<int> givenBack { 0 };
        CallsIntoHost calls ([&] { givenBack.fetch_add (1); });
        {
            const CallsIntoHost::Inside inside (calls);
            ASSERT_TRUE (inside);
            EXPECT_TRUE (calls.close (longBound));
            EXPECT_EQ (givenBack.load(), 1);
        }
        EXPECT_EQ (givenBack.load(), 1);
    }
}
} // namespace quorvane
