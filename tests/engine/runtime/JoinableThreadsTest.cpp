#include "runtime/JoinableThread.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <new>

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

namespace
{
// Throws from its first runs (a std::bad_alloc, then something that is no exception class at
// all), then waits for the stop.
class ThrowingThread final : public JoinableThread
{
public:
    explicit ThrowingThread (int runsThatThrow) : JoinableThread ("Throwing worker"), throwing (runsThatThrow) {}

    std::atomic<int> runs { 0 };

private:
    void run() override
    {
        const int run = runs.fetch_add (1) + 1;
        if (run <= throwing)
        {
            if (run % 2 == 1)
                throw std::bad_alloc();
            throw run;
        }

        while (! threadShouldExit())
            wait (-1);
    }

    const int throwing;
};
} // namespace

// The thread runs in a host's process: what run() throws must not end it (in a child process, which
// that would end). run() starts again, and a stop ends the thread as ever, also one whose run()
// throws every time.
TEST (JoinableThreadsDeathTest, WhatRunThrowsEndsNothingAndRunStartsAgain)
{
    EXPECT_EXIT (
        {
            ThrowingThread recovering (2);
            const bool started = recovering.startThread();
            const bool ranAgain = quorvane::test::waitUntil ([&recovering] { return recovering.runs.load() == 3; });
            recovering.stopThread();

            ThrowingThread throwing (INT_MAX);
            throwing.startThread();
            const bool restarted = quorvane::test::waitUntil ([&throwing] { return throwing.runs.load() >= 3; });
            throwing.stopThread();

            std::_Exit (started && ranAgain && recovering.runs.load() == 3 && restarted ? 0 : 1);
        },
        ::testing::ExitedWithCode (0), "");
}
