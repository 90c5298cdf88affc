// The link between the plug-in and the VST3 edit controller: a call handed on through it never
// waits (the audio thread hands on a host's automation while the message thread may be inside the
// controller), a cut waits for the calls being handed on and for nothing else, and what a call
// asks of the host is made after it has let go of the link.

#include "vst3/PluginCallbackLink.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <functional>
#include <thread>
#include <vector>

#include <pthread.h>
#include <unistd.h>

namespace quorvane
{
namespace
{
    constexpr int held = 0, passing = 1; // parameter indices: a call that waits to be let go, one that does not

    struct Listener final : juce::AudioProcessorParameter::Listener
    {
        std::atomic<bool> heldCalled { false }, heldLetGo { false }, heldReturned { false };
        std::atomic<int> passingCalls { 0 };
        std::function<void()> duringPassing;

        void parameterValueChanged (int index, float) override
        {
            if (index == passing)
            {
                passingCalls.fetch_add (1);
                if (duringPassing)
                    duringPassing();
                return;
            }

            heldCalled.store (true);
            while (! heldLetGo.load())
                std::this_thread::yield();
            heldReturned.store (true);
        }

        void parameterGestureChanged (int, bool) override {}
    };

    // Whether the thread sleeps (in a wait of any kind), as the kernel sees it.
    bool isAsleep (pid_t thread)
    {
        if (thread == 0)
            return false;
        const auto stat = juce::File ("/proc/self/task/" + juce::String (thread) + "/stat").loadFileAsString();
        const auto state = stat.fromLastOccurrenceOf (")", false, false).trimStart();
        return state.startsWithChar ('S');
    }

    // Holds a thread, from construction until thaw(), in a signal handler that waits on a pipe:
    // whatever the thread had got to, and holds, it takes no step meanwhile.
    class ThreadFreezer
    {
    public:
        explicit ThreadFreezer (pthread_t thread)
        {
            EXPECT_EQ (::pipe (pipeEnds), 0);
            readEnd = pipeEnds[0];
            struct sigaction action {};
            action.sa_handler = &hold;
            ::sigemptyset (&action.sa_mask);
            EXPECT_EQ (::sigaction (freezeSignal(), &action, &previous), 0);
            frozen.store (false);
            EXPECT_EQ (::pthread_kill (thread, freezeSignal()), 0);
            EXPECT_TRUE (test::waitUntil ([] { return frozen.load(); }));
        }

        ~ThreadFreezer()
        {
            thaw();
            EXPECT_TRUE (test::waitUntil ([] { return ! frozen.load(); })); // out of its read of the pipe
            ::sigaction (freezeSignal(), &previous, nullptr);
            ::close (pipeEnds[0]);
            ::close (pipeEnds[1]);
        }

        void thaw() const
        {
            if (! thawed.exchange (true))
            {
                EXPECT_EQ (::write (pipeEnds[1], "x", 1), 1);
            }
        }

        ThreadFreezer (const ThreadFreezer&) = delete;
        ThreadFreezer& operator= (const ThreadFreezer&) = delete;

    private:
        static int freezeSignal() { return SIGRTMAX - 1; }

        static void hold (int)
        {
            const auto savedErrno = errno;
            frozen.store (true);
            char byte;
            while (::read (readEnd, &byte, 1) < 0 && errno == EINTR)
            {
            }
            frozen.store (false);
            errno = savedErrno;
        }

        static inline std::atomic<bool> frozen { false };
        static inline int readEnd = -1;
        int pipeEnds[2] { -1, -1 };
        mutable std::atomic<bool> thawed { false };
        struct sigaction previous {};
    };
} // namespace

TEST (PluginCallbackLinkThreads, ACallNeverWaitsAndACutWaitsForTheCallsHandedOn)
{
    Listener listener;
    PluginCallbackLink link (listener);

    std::thread inside ([&] { link.parameterValueChanged (held, 1.0f); });
    ASSERT_TRUE (test::waitUntil ([&] { return listener.heldCalled.load(); }));

    // Another thread's call is handed on beside it (a hang here is the fault).
    link.parameterValueChanged (passing, 1.0f);
    EXPECT_EQ (listener.passingCalls.load(), 1);

    std::atomic<pid_t> cutter { 0 };
    std::atomic<bool> cut { false }, heldReturnedBeforeCut { false };
    std::thread cutting ([&]
    {
        cutter.store (::gettid());
        link.cut();
        heldReturnedBeforeCut.store (listener.heldReturned.load());
        cut.store (true);
    });

    // A call made while the cut waits returns at once.
    ASSERT_TRUE (test::waitUntil ([&] { return isAsleep (cutter.load()); }));
    link.parameterValueChanged (passing, 1.0f);
    EXPECT_FALSE (cut.load());

    {
        // The cutting thread held wherever its cut has got to, once the held call has returned: a
        // call made then returns without it taking a step (one that waits for the cut hangs).
        const ThreadFreezer freezer (cutting.native_handle());
        listener.heldLetGo.store (true);
        inside.join();

        std::atomic<bool> returned { false };
        std::thread calling ([&]
        {
            link.parameterValueChanged (passing, 1.0f);
            returned.store (true);
        });
        EXPECT_TRUE (test::waitUntil ([&] { return returned.load(); }));
        EXPECT_FALSE (cut.load());
        freezer.thaw();
        calling.join();
    }

    cutting.join();
    EXPECT_TRUE (heldReturnedBeforeCut.load());

    const auto callsBefore = listener.passingCalls.load();
    link.parameterValueChanged (passing, 1.0f);
    EXPECT_EQ (listener.passingCalls.load(), callsBefore);
}

// The host may take the plug-in down from within the call the listener asked of it: by then the
// call through the link has let go of it. Calls into the host keep their order, after the listener's.
TEST (PluginCallbackLinkThreads, WhatACallAsksOfTheHostIsMadeOnceItHasLetGoOfTheLink)
{
    Listener listener;
    PluginCallbackLink link (listener);
    std::vector<int> made;

    listener.duringPassing = [&]
    {
        EXPECT_TRUE (PluginCallbackLink::isHandingOn());
        PluginCallbackLink::callHost ([&] { made.push_back (1); link.cut(); });
        PluginCallbackLink::callHost ([&] { made.push_back (2); });
        made.push_back (0);
    };

    link.parameterValueChanged (passing, 1.0f);
    EXPECT_EQ (made, (std::vector<int> { 0, 1, 2 }));
    EXPECT_FALSE (PluginCallbackLink::isHandingOn());

    link.parameterValueChanged (passing, 1.0f);
    EXPECT_EQ (listener.passingCalls.load(), 1);
}
// The links an owner of listeners made are cut together, and stay with the plug-in: a call
// through one after the cut hands on nothing, and another owner's links are left as they were.
TEST (PluginCallbackLinkThreads, AnOwnersLinksAreCutTogetherAndStayWithThePlugIn)
{
    PluginCallbackLinks pluginLinks;
    Listener first, second, other;
    LinksToPlugin owner, otherOwner;
    auto& firstLink = owner.make (pluginLinks, first);
    auto& secondLink = owner.make (pluginLinks, second);
    auto& otherLink = otherOwner.make (pluginLinks, other);

    owner.cutAll();
    for (auto* link : { &firstLink, &secondLink, &otherLink })
        link->parameterValueChanged (passing, 1.0f);
    EXPECT_EQ (first.passingCalls.load(), 0);
    EXPECT_EQ (second.passingCalls.load(), 0);
    EXPECT_EQ (other.passingCalls.load(), 1);

    // Cut once, an owner has nothing left to cut.
    owner.cutAll();
    otherOwner.cutAll();
    otherLink.parameterValueChanged (passing, 1.0f);
    EXPECT_EQ (other.passingCalls.load(), 1);
}
} // namespace quorvane
