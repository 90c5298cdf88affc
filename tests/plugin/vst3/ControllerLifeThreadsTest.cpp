// The life of what a host may reach from within a call of ours into it (the edit controller): it
// ends once, when the host has let go of its last reference and nothing holds it: within the host's
// release when nothing else holds it, otherwise on the thread of the last holder to let go, however
// late; never twice, whichever comes last. The host's last release runs once: a reference a late
// answer takes after it (a smart pointer, an interface asked for) is one more holder.

#include "vst3/ControllerLife.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace quorvane
{
namespace
{
    struct Owner
    {
        static void end (void* owner, ControllerLife::Ending where)
        {
            auto& ended = *static_cast<Owner*> (owner);
            ended.where.store (where);
            ended.on.store (std::this_thread::get_id());
            ended.ends.fetch_add (1);
        }

        std::atomic<int> ends { 0 };
        std::atomic<ControllerLife::Ending> where { ControllerLife::Ending::inHostsRelease };
        std::atomic<std::thread::id> on {};
        ControllerLife reach { end, this };
    };
} // namespace

TEST (ControllerLifeThreads, TheOwnerEndsOnceWithTheLastOfTheHostAndItsCalls)
{
    // The host alone: its last release lets go of what it gave, then ends the owner there.
    {
        Owner owner;
        EXPECT_EQ (owner.reach.addRef(), 2u);
        int lettingGo = 0;
        EXPECT_EQ (owner.reach.release ([&] { ++lettingGo; }), 1u);
        EXPECT_EQ (lettingGo, 0);
        EXPECT_EQ (owner.reach.release ([&] { ++lettingGo; EXPECT_EQ (owner.ends.load(), 0); }), 0u);
        EXPECT_EQ (lettingGo, 1);
        EXPECT_EQ (owner.ends.load(), 1);
        EXPECT_EQ (owner.where.load(), ControllerLife::Ending::inHostsRelease);
    }

    // A call holds it past the host's release: it ends as that call lets go, on its thread.
    {
        Owner owner;
        auto call = std::make_unique<ControllerLife::Hold> (owner.reach.hold());
        EXPECT_TRUE (owner.reach.isHeldByCalls());
        EXPECT_EQ (owner.reach.addRef(), 3u) << "a call's hold counts as a reference";
        owner.reach.release ([] {});
        owner.reach.release ([] {});
        EXPECT_EQ (owner.ends.load(), 0);

        std::thread::id callThread;
        std::thread ([&]
        {
            callThread = std::this_thread::get_id();
            const auto copied = *call; // copied, as a queued call is
            call.reset();
            EXPECT_EQ (owner.ends.load(), 0);
        }).join();
        EXPECT_EQ (owner.ends.load(), 1);
        EXPECT_EQ (owner.where.load(), ControllerLife::Ending::afterHostsRelease);
        EXPECT_EQ (owner.on.load(), callThread);
    }

    // A late answer, within the call that holds it after the host's release, takes references and
    // lets them go: the host's release does not run again, and the owner ends once, with its last
    // holder, whichever that is.
    for (const bool callLetsGoFirst : { false, true })
    {
        SCOPED_TRACE (callLetsGoFirst ? "the reference outlives the call" : "within the call");
        Owner owner;
        auto call = std::make_unique<ControllerLife::Hold> (owner.reach.hold());
        int lettingGo = 0;
        EXPECT_EQ (owner.reach.release ([&] { ++lettingGo; }), 0u);

        owner.reach.addRef(); // a smart pointer's
        owner.reach.release ([&] { ++lettingGo; });
        owner.reach.addRef(); // an interface asked for, held a while
        owner.reach.addRef();
        owner.reach.release ([&] { ++lettingGo; });
        EXPECT_EQ (owner.ends.load(), 0) << "ended under the answer";

        if (callLetsGoFirst)
            call.reset();
        EXPECT_EQ (owner.ends.load(), 0);
        std::thread::id lastThread;
        std::thread ([&]
        {
            lastThread = std::this_thread::get_id();
            if (callLetsGoFirst)
                owner.reach.release ([&] { ++lettingGo; });
            else
                call.reset();
        }).join();
        if (! callLetsGoFirst)
        {
            EXPECT_EQ (owner.ends.load(), 0) << "ended while the answer's reference was held";
            owner.reach.release ([&] { ++lettingGo; });
        }
        EXPECT_EQ (lettingGo, 1) << "the host's last release ran again";
        EXPECT_EQ (owner.ends.load(), 1);
        EXPECT_EQ (owner.where.load(), ControllerLife::Ending::afterHostsRelease);
        if (callLetsGoFirst)
        {
            EXPECT_EQ (owner.on.load(), lastThread);
        }
    }

    // The host's last release while a late answer takes and lets go of references on another
    // thread, within a call: one end, after both.
    for (int round = 0; round < 2000; ++round)
    {
        Owner owner;
        auto call = std::make_unique<ControllerLife::Hold> (owner.reach.hold());
        std::atomic<bool> go { false };
        std::atomic<int> lettingGo { 0 };
        std::thread answer ([&]
        {
            while (! go.load())
                std::this_thread::yield();
            for (int i = 0; i < 4; ++i)
            {
                owner.reach.addRef();
                owner.reach.release ([&] { lettingGo.fetch_add (1); });
            }
        });
        go.store (true);
        owner.reach.release ([&] { lettingGo.fetch_add (1); });
        answer.join();
        ASSERT_EQ (owner.ends.load(), 0) << "round " << round;
        call.reset();
        ASSERT_EQ (owner.ends.load(), 1) << "round " << round;
        ASSERT_EQ (lettingGo.load(), 1) << "round " << round;
    }

    // The host's release and a call's letting go at once: one end, by whichever came last.
    for (int round = 0; round < 2000; ++round)
    {
        Owner owner;
        auto call = std::make_unique<ControllerLife::Hold> (owner.reach.hold());
        std::atomic<bool> go { false };
        std::thread host ([&]
        {
            while (! go.load())
                std::this_thread::yield();
            owner.reach.release ([] {});
        });
        go.store (true);
        call.reset();
        host.join();
        ASSERT_EQ (owner.ends.load(), 1) << "round " << round;
    }
}
} // namespace quorvane
