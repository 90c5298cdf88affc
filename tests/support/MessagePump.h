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
} // namespace quorvane::test
