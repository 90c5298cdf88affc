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
//
// The process is a host's: nothing thrown on the thread may end it. run() is a loop of passes,
// each catching the failures it expects (an allocation that fails fails its job); should anything
// else escape run(), that pass is lost and run() starts again, after a pause, until the thread is
// asked to stop.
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
    // Between a run() that threw and the next, so that one that throws at once again does not
    // keep a core busy.
    static constexpr int restartPauseMs = 10;

    void runUntilStopped();

    const juce::String name;
    std::thread thread;
    std::atomic<bool> exitRequested { false };
    juce::WaitableEvent wakeUp;
};
} // namespace tarvex
