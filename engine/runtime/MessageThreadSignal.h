#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>

namespace tarvex
{
// A call on the message thread that any thread, the audio thread included, may ask for without
// allocating, locking or waiting: signal() only raises a flag, which a message-thread timer
// polls. (Posting a message would lock the queue and allocate.)
//
// The timer needs a message manager; when none exists yet at construction, startPolling() starts
// it later, from wherever the owner knows one may have appeared.
class MessageThreadSignal : private juce::Timer
{
public:
    static constexpr int defaultPollIntervalMs = 5;

    explicit MessageThreadSignal (std::function<void()> callbackToUse, int pollIntervalMs = defaultPollIntervalMs);
    ~MessageThreadSignal() override;

    MessageThreadSignal (const MessageThreadSignal&) = delete;
    MessageThreadSignal& operator= (const MessageThreadSignal&) = delete;

    // Any thread.
    void signal() noexcept { pending.store (true); }
    bool isPending() const noexcept { return pending.load(); }

    // Message thread: runs the callback now when a signal is waiting.
    void deliverPending();

    // Starts the polling timer when a message manager exists and it is not running yet.
    void startPolling();

private:
    void timerCallback() override { deliverPending(); }

    const std::function<void()> callback;
    const int intervalMs;
    std::atomic<bool> pending { false };
};
} // namespace tarvex
