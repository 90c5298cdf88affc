/*
 * Paces blocks against a clock started at construction, passing each wait in 1 ms slices of
 * message loop, or of sleep where no message loop may run.
 */
#include "RealTimePacing.h"

#include <juce_events/juce_events.h>

namespace quorvane::tools
{
bool runMessageLoop (int milliseconds)
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    if (messageManager == nullptr || ! messageManager->isThisTheMessageThread())
        return false;
    messageManager->runDispatchLoopUntil (milliseconds);
    return true;
}

RealTimePacing::RealTimePacing (double rate) : sampleRate (rate), startedMs (juce::Time::getMillisecondCounterHiRes())
{
}

void RealTimePacing::waitUntilDue (juce::int64 firstSample) const
{
    // At 48000 Hz, firstSample 24000 is due 500 ms after the start; a block already late returns
    // at once.
    const auto dueMs = startedMs + 1000.0 * (double) firstSample / sampleRate;
    while (juce::Time::getMillisecondCounterHiRes() < dueMs)
        if (! runMessageLoop (1))
            juce::Thread::sleep (1);
}
} // namespace quorvane::tools
