// The VST3 module's thread for its own calls into the host: calls made in order, off the thread
// that posted them; a caller's calls not yet begun taken back; and the thread's end never waiting
// for a call that is inside the host (it is left to return when the host answers).

#include "vst3/HostCallThread.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace quorvane
{
namespace
{
    // Stands for a host that answers a call only when told to.
    struct Answer
    {
        std::atomic<bool> called { false }, given { false }, returned { false };

        HostCallThread::Call call()
        {
            return [this]
            {
                called.store (true);
                while (! given.load())
                    std::this_thread::yield();
                returned.store (true);
            };
        }
    };
} // namespace

TEST (HostCallThreads, CallsAreMadeInOrderOffThePostingThreadAndTakenBackPerCaller)
{
    const int first = 0, second = 0; // two callers
    Answer held;
    std::mutex mutex;
    std::vector<int> made;
    std::thread::id madeOn;
    const auto record = [&] (int what)
    {
        return [&, what]
        {
            const std::lock_guard<std::mutex> lock (mutex);
            made.push_back (what);
            madeOn = std::this_thread::get_id();
        };
    };

    ASSERT_TRUE (HostCallThread::post (&first, held.call()));
    ASSERT_TRUE (test::waitUntil ([&] { return held.called.load(); }));
    const std::pair<const int*, int> posts[] = { { &second, 1 }, { &first, 2 }, { &second, 3 }, { &first, 4 } };
    for (const auto& [caller, what] : posts)
        ASSERT_TRUE (HostCallThread::post (caller, record (what)));

    // The call already in the host is not taken back, nor the other caller's.
    EXPECT_EQ (HostCallThread::takePending (&first).size(), 2u);
    held.given.store (true);
    ASSERT_TRUE (test::waitUntil ([&] { const std::lock_guard<std::mutex> lock (mutex); return made.size() == 2; }));
    {
        const std::lock_guard<std::mutex> lock (mutex);
        EXPECT_EQ (made, (std::vector<int> { 1, 3 }));
        EXPECT_NE (madeOn, std::this_thread::get_id());
    }
    HostCallThread::end();
}

// A host may answer a restart only after it has taken the plug-in down and left the module: the
// thread's end (at the module's exit) returns while the call is out, the call returns whenever the
// host answers, and calls posted later are made on a new thread. The end may also come from
// within a call.
TEST (HostCallThreads, TheEndNeverWaitsForACallInsideTheHost)
{
    const int caller = 0;
    Answer late;
    ASSERT_TRUE (HostCallThread::post (&caller, late.call()));
    ASSERT_TRUE (test::waitUntil ([&] { return late.called.load(); }));

    std::atomic<bool> ended { false };
    std::thread exiting ([&] { HostCallThread::end(); ended.store (true); });
    EXPECT_TRUE (test::waitUntil ([&] { return ended.load(); }));
    EXPECT_FALSE (late.returned.load());
    late.given.store (true);
    EXPECT_TRUE (test::waitUntil ([&] { return late.returned.load(); }));
    exiting.join();

    std::atomic<int> madeAfter { 0 };
    ASSERT_TRUE (HostCallThread::post (&caller, [&] { HostCallThread::end(); madeAfter.fetch_add (1); }));
    EXPECT_TRUE (test::waitUntil ([&] { return madeAfter.load() == 1; }));
    ASSERT_TRUE (HostCallThread::post (&caller, [&] { madeAfter.fetch_add (1); }));
    EXPECT_TRUE (test::waitUntil ([&] { return madeAfter.load() == 2; }));
    HostCallThread::end();
}
} // namespace quorvane
