#pragma once

#include <juce_events/juce_events.h>

namespace quorvane::test
{
// Runs the message loop of the test's main thread for a while, so that posted calls and
// asynchronous updates are delivered.
inline void pumpMessages (int milliseconds = 20)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// Runs the message loop until the condition holds or the time is up; returns the condition. For
// timer-driven work whose delivery a loaded machine may delay well past its interval.
template <typename Condition>
bool pumpMessagesUntil (Condition&& condition, int timeoutMilliseconds = 5000)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMilliseconds;
    while (! condition() && juce::Time::getMillisecondCounterHiRes() < end)
        pumpMessages (10);
    return condition();
}
} // namespace quorvane::test
