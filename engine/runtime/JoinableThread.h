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
//
// A thread that may sit in a call that never returns (a read from a file system that stopped
// answering) is stopped in steps instead: signalThreadShouldExit(), waitForThreadToEnd() for as
// long as the owner will wait, then leaveBehind().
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

    // Waits up to timeoutMs for the thread to end, and joins it once it has: true then, and when
    // there is no thread. Does not ask it to end.
    bool waitForThreadToEnd (int timeoutMs);

    // For a thread asked to end that has not, and may never (it waits for a read that does not
    // come back): lets it run on alone, so that the caller does not wait for it. The module that
    // holds this code stays loaded for the rest of the process, so that the thread can never
    // return into unloaded code; the owner must keep everything the thread may still touch alive
    // for good, this object included (leaking it). False, and nothing is left, when the thread has
    // ended meanwhile (it is joined) or there is none.
    bool leaveBehind();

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
    juce::WaitableEvent ended { true }; // signalled as the thread's last step, until the next start
};

// Marks the module (shared library) that holds this code as never to be unloaded, for the rest of
// the process: for a thread of its own that may still return into it after a host has let go of
// it (leaveBehind() does this).
void keepModuleLoaded() noexcept;

// For the owner of a thread left behind: object is deliberately never freed, since the thread may
// still use it. Leak checkers (LeakSanitizer) are told, so that they count it as in use.
void keepForGood (const void* object) noexcept;

// The one object of this type, made at its first use and kept for good: for state that a thread
// may still use once the process's static destructors have run.
template <typename Type>
Type& keptForGood()
{
    static Type* const instance = []
    {
        auto* made = new Type();
        keepForGood (made);
        return made;
    }();
    return *instance;
}
} // namespace tarvex
