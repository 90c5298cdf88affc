#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <thread>

namespace tarvex
{
// A worker thread that stopThread() joins. A juce::Thread is detached: after it says it has exited it
// still returns through this module's code, so a host that unloads the module at once can crash.
// Once stopThread() returns nothing runs on this thread any more. Owners stop it in their own
// destructors, before the state run() uses goes.
class JoinableThread
{
public:
    explicit JoinableThread (juce::String threadName) : name (std::move (threadName)) {}
    virtual ~JoinableThread() { stopThread(); }

    JoinableThread (const JoinableThread&) = delete;
    JoinableThread& operator= (const JoinableThread&) = delete;

    // False when no thread could be had (the owner then runs without one).
    bool startThread();

    // Asks run() to end and wakes a wait(); never blocks.
    void signalThreadShouldExit();
    bool threadShouldExit() const noexcept { return exitRequested.load (std::memory_order_acquire); }

    // Signals, then waits until the thread has ended. Idempotent; never called from the thread itself.
    void stopThread();

    // Wakes the thread from wait(), or makes its next wait() return at once.
    void notify() { wakeUp.signal(); }

protected:
    virtual void run() = 0;

    // Sleeps until notified or timeoutMs passes (-1: until notified).
    void wait (int timeoutMs) { wakeUp.wait (timeoutMs); }

private:
    const juce::String name;
    std::thread thread;
    std::atomic<bool> exitRequested { false };
    juce::WaitableEvent wakeUp;
};
} // namespace tarvex
