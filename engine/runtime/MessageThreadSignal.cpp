#include "MessageThreadSignal.h"

namespace tarvex
{
MessageThreadSignal::MessageThreadSignal (std::function<void()> callbackToUse, int pollIntervalMs)
    : callback (std::move (callbackToUse)), intervalMs (pollIntervalMs)
{
    startPolling();
}

MessageThreadSignal::~MessageThreadSignal()
{
    stopTimer();
}

void MessageThreadSignal::deliverPending()
{
    // Cleared before the call: a signal raised during it is delivered at the next poll.
    if (pending.exchange (false))
        callback();
}

void MessageThreadSignal::startPolling()
{
    if (! isTimerRunning() && juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        startTimer (intervalMs);
}
} // namespace tarvex
