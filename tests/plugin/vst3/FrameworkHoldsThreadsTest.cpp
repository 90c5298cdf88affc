// The framework holds of an instance ended on a thread of ours: let go of only on a host's thread
// (its next call), or at once on ours once the host has left the module.

#include "vst3/FrameworkHolds.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace quorvane
{
namespace
{
    // A hold that records where it was let go of.
    struct Recorded
    {
        std::shared_ptr<void> hold()
        {
            return std::shared_ptr<void> (this, [] (void* recorded)
            {
                auto& r = *static_cast<Recorded*> (recorded);
                r.on.store (std::this_thread::get_id());
                r.gone.store (true);
            });
        }

        std::atomic<bool> gone { false };
        std::atomic<std::thread::id> on {};
    };
} // namespace

TEST (FrameworkHoldsThreads, AHoldHandedOverGoesOnAHostsThread)
{
    // The module in use: kept until a host's thread comes.
    {
        Recorded recorded;
        std::thread ([&] { FrameworkHolds::handOver (recorded.hold()); }).join();
        EXPECT_FALSE (recorded.gone.load());
        FrameworkHolds::dropOnHostThread();
        EXPECT_TRUE (recorded.gone.load());
        EXPECT_EQ (recorded.on.load(), std::this_thread::get_id());
    }

    // The host leaves the module: what was handed over goes then, and what comes after goes at
    // once, until the host enters the module again.
    {
        Recorded before, after, again;
        std::thread ([&] { FrameworkHolds::handOver (before.hold()); }).join();
        FrameworkHolds::moduleLeft();
        EXPECT_TRUE (before.gone.load());

        std::thread::id ours;
        std::thread ([&]
        {
            ours = std::this_thread::get_id();
            FrameworkHolds::handOver (after.hold());
        }).join();
        EXPECT_TRUE (after.gone.load());
        EXPECT_EQ (after.on.load(), ours);

        FrameworkHolds::moduleEntered();
        std::thread ([&] { FrameworkHolds::handOver (again.hold()); }).join();
        EXPECT_FALSE (again.gone.load());
        FrameworkHolds::dropOnHostThread();
        EXPECT_TRUE (again.gone.load());
    }
}
} // namespace quorvane
