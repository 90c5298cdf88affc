// The link between the plug-in and the VST3 edit controller: a call handed on through it never
// waits (the audio thread hands on a host's automation while the message thread may be inside the
// controller), a cut waits for the calls being handed on and for nothing else, and what a call
// asks of the host is made after it has let go of the link.

#include "vst3/PluginCallbackLink.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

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

    std::atomic<bool> cut { false }, heldReturnedBeforeCut { false };
    std::thread cutting ([&]
    {
        link.cut();
        heldReturnedBeforeCut.store (listener.heldReturned.load());
        cut.store (true);
    });

    // Calls made while the cut waits return at once, whether or not the cut has begun.
    link.parameterValueChanged (passing, 1.0f);
    EXPECT_FALSE (cut.load());

    listener.heldLetGo.store (true);
    cutting.join();
    inside.join();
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
} // namespace quorvane
