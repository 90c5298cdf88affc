// The edit controller's reference to the plug-in's holder: let go of at once while another one
// remains, handed to the message thread when it is the last, never waited for; and let go of at
// the hand-off's end when the message thread has not got to it.

#include "vst3/PluginHandOff.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <thread>

namespace quorvane
{
namespace
{
    // Counted as the plug-in's holder is; records where its last reference went.
    struct Counted
    {
        void addRef() { ++count; }
        void release()
        {
            if (--count == 0)
            {
                deletedOnMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
                deleted = true;
            }
        }
        bool releaseUnlessLast() noexcept { return quorvane::releaseUnlessLast (count); }

        std::atomic<int> count { 1 };
        std::atomic<bool> deleted { false }, deletedOnMessageThread { false };
    };

    // As the controller holds it: a pointer that lets go of its reference when cleared.
    struct Reference
    {
        Counted* get() const { return counted; }
        Reference& operator= (std::nullptr_t)
        {
            if (auto* c = std::exchange (counted, nullptr))
                c->release();
            return *this;
        }
        Counted* counted;
    };
} // namespace

TEST (PluginHandOffThreads, TheLastReferenceGoesOnTheMessageThreadAndNoneIsWaitedFor)
{
    // Another reference remains (the component's): this one goes at once.
    {
        Counted counted;
        counted.addRef();
        Reference reference { &counted };
        PluginHandOff<Counted> handOff;
        std::thread ([&] { handOff.handOff (reference); }).join();
        EXPECT_EQ (reference.get(), nullptr);
        EXPECT_EQ (counted.count.load(), 1);
    }

    // The last one, let go of on a host's thread: it goes on the message thread.
    {
        Counted counted;
        Reference reference { &counted };
        PluginHandOff<Counted> handOff;
        std::thread ([&] { handOff.handOff (reference); }).join();
        EXPECT_EQ (reference.get(), nullptr);
        EXPECT_FALSE (counted.deleted.load());
        EXPECT_TRUE (test::pumpMessagesUntil ([&] { return counted.deleted.load(); }));
        EXPECT_TRUE (counted.deletedOnMessageThread.load());
    }

    // The hand-off ends before the message thread got to it: the reference goes then, and the
    // message thread's call finds nothing left.
    {
        Counted counted;
        {
            Reference reference { &counted };
            PluginHandOff<Counted> handOff;
            std::thread ([&] { handOff.handOff (reference); }).join();
            EXPECT_FALSE (counted.deleted.load());
        }
        EXPECT_TRUE (counted.deleted.load());
        EXPECT_TRUE (test::deliverPostedMessages());
        EXPECT_EQ (counted.count.load(), 0);
    }
}

// A controller initialized again lets go of one plug-in, then of the next, before the message
// thread got to the first: each goes there; or, at the hand-off's end, both go then.
TEST (PluginHandOffThreads, EveryReferenceHandedOffGoesOnce)
{
    for (const bool messageThreadGetsToThem : { true, false })
    {
        SCOPED_TRACE (messageThreadGetsToThem ? "the message thread gets to them" : "the hand-off ends first");
        Counted first, second;
        {
            PluginHandOff<Counted> handOff;
            for (auto* counted : { &first, &second })
            {
                Reference reference { counted };
                std::thread ([&] { handOff.handOff (reference); }).join();
            }
            EXPECT_FALSE (first.deleted.load() || second.deleted.load());
            if (messageThreadGetsToThem)
            {
                EXPECT_TRUE (test::pumpMessagesUntil ([&] { return first.deleted.load() && second.deleted.load(); }));
                EXPECT_TRUE (first.deletedOnMessageThread.load() && second.deletedOnMessageThread.load());
            }
        }
        EXPECT_TRUE (first.deleted.load() && second.deleted.load());
        EXPECT_TRUE (test::deliverPostedMessages());
        EXPECT_EQ (first.count.load(), 0);
        EXPECT_EQ (second.count.load(), 0);
    }
}

TEST (PluginHandOffThreads, OnlyAReferenceThatIsNotTheLastIsTakenOff)
{
    std::atomic<int> count { 2 };
    EXPECT_TRUE (releaseUnlessLast (count));
    EXPECT_EQ (count.load(), 1);
    EXPECT_FALSE (releaseUnlessLast (count));
    EXPECT_EQ (count.load(), 1);
}
} // namespace quorvane
