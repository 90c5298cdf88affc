#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

namespace quorvane::test
{
// How long a wait for an event may last before the test calls it a hang. Far longer than any
// event takes even on a machine loaded many times over: it only keeps a fault from hanging the
// suite, and a test never waits this long unless the event is missing.
inline constexpr int hangGuardMs = 120000;

// Runs the message loop of the test's main thread for a while, so that posted calls and
// asynchronous updates are delivered.
inline void pumpMessages (int milliseconds = 20)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// Runs the message loop until the condition holds (or, failing that, until the hang guard);
// returns the condition. For work delivered through the loop, however late a loaded machine
// delivers it.
template <typename Condition>
bool pumpMessagesUntil (Condition&& condition, int timeoutMilliseconds = hangGuardMs)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMilliseconds;
    while (! condition() && juce::Time::getMillisecondCounterHiRes() < end)
        pumpMessages (10);
    return condition();
}

// Polls until the condition holds (or, failing that, until the hang guard); returns the
// condition. For work another thread does without the message loop.
template <typename Condition>
bool waitUntil (Condition&& condition)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + hangGuardMs;
    while (! condition() && juce::Time::getMillisecondCounterHiRes() < end)
        juce::Thread::sleep (1);
    return condition();
}

// Delivers every message posted to the main thread before the call: the loop handles its queue
// in order, so once a message posted now arrives, all earlier ones have. With a depth above one,
// also what those messages post in turn, that many steps deep.
inline bool deliverPostedMessages (int depth = 1)
{
    for (int step = 0; step < depth; ++step)
    {
        const auto arrived = std::make_shared<std::atomic<bool>> (false);
        juce::MessageManager::callAsync ([arrived] { arrived->store (true); });
        if (! pumpMessagesUntil ([&arrived] { return arrived->load(); }))
            return false;
    }
    return true;
}
} // namespace quorvane::test
