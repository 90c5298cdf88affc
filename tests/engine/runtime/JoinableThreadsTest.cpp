#include "runtime/JoinableThread.h"

#include <gtest/gtest.h>

#include <atomic>

namespace
{
using tarvex::JoinableThread;

// Stands for the last code a thread runs on its way out: its thread-local destructors. It yields
// a while first, so that a stop that returns before the thread has ended is caught.
struct ExitMarker
{
    std::atomic<bool>* done = nullptr;
    ~ExitMarker()
    {
        for (int i = 0; i < 1000; ++i)
            std::this_thread::yield();
        if (done != nullptr)
            done->store (true);
    }
};

class WaitingThread final : public JoinableThread
{
public:
    WaitingThread() : JoinableThread ("Test worker") {}

    std::atomic<bool> started { false }, exited { false };
    std::atomic<int> wakes { 0 };

private:
    void run() override
    {
        thread_local ExitMarker marker;
        marker.done = &exited;
        started.store (true);

        while (! threadShouldExit())
        {
            wait (-1);
            wakes.fetch_add (1);
        }
    }
};
} // namespace

// A host may unload the module as soon as the engine has stopped: by then the thread must have
// run its last instruction, not only have left run().
TEST (JoinableThreads, NothingRunsOnTheThreadOnceStopReturns)
{
    for (int round = 0; round < 50; ++round)
    {
        WaitingThread thread;
        ASSERT_TRUE (thread.startThread());
        while (! thread.started.load())
            std::this_thread::yield();

        thread.stopThread();
        EXPECT_TRUE (thread.exited.load()) << round;
    }
}

TEST (JoinableThreads, ANotifyWakesAWaitThatHasNoTimeLimit)
{
    WaitingThread thread;
    ASSERT_TRUE (thread.startThread());

    thread.notify();
    while (thread.wakes.load() == 0)
        std::this_thread::yield();

    thread.stopThread();
    thread.stopThread(); // a second stop, as an owner's stop() and destructor both call it
    EXPECT_TRUE (thread.exited.load());
}

TEST (JoinableThreads, AThreadNeverStartedStopsAtOnce)
{
    WaitingThread thread;
    thread.stopThread();
    EXPECT_FALSE (thread.started.load());
}
