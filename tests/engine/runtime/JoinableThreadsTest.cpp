#include "runtime/JoinableThread.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <new>
#include <dlfcn.h>
#include <poll.h>
#include <unistd.h>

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
// Sits in a read of a pipe, as a thread sits in a read of a file on a share that stopped
// answering, until the test writes to it.
class ReadingThread final : public JoinableThread
{
public:
    ReadingThread() : JoinableThread ("Test reader")
    {
        EXPECT_EQ (::pipe (fds), 0);
    }

    ~ReadingThread() override
    {
        stopThread();
        ::close (fds[0]);
        ::close (fds[1]);
    }

    void answer()
    {
        const char byte = 'a';
        EXPECT_EQ (::write (fds[1], &byte, 1), 1);
    }

    std::atomic<bool> reading { false }, returned { false };

private:
    void run() override
    {
        reading.store (true);
        char byte = 0;
        while (::read (fds[0], &byte, 1) < 0 && errno == EINTR)
        {
        }
        returned.store (true);
    }

    int fds[2] {};
};
} // namespace

// Stopping in steps: a thread that ends is joined; one in a read that does not come back is not
// waited for but left behind, and runs on until its read returns.
TEST (JoinableThreads, AThreadInAReadThatDoesNotReturnIsLeftBehind)
{
    auto thread = std::make_unique<ReadingThread>();
    ASSERT_TRUE (thread->startThread());
    while (! thread->reading.load())
        std::this_thread::yield();

    thread->signalThreadShouldExit();
    EXPECT_FALSE (thread->waitForThreadToEnd (0));
    EXPECT_TRUE (thread->leaveBehind());
    EXPECT_TRUE (thread->waitForThreadToEnd (0)); // nothing left to join: the owner goes on

    thread->answer();
    EXPECT_TRUE (quorvane::test::waitUntil ([&] { return thread->returned.load(); }));

    // A thread that has ended is joined, not left.
    ReadingThread ended;
    ASSERT_TRUE (ended.startThread());
    ended.answer();
    EXPECT_TRUE (ended.waitForThreadToEnd (quorvane::test::hangGuardMs));
    EXPECT_TRUE (ended.returned.load());
    EXPECT_FALSE (ended.leaveBehind());

    // The thread left behind still runs its last steps in the object: it is kept, as its owner
    // would keep it, for good.
    tarvex::keepForGood (thread.release());
}

// A module unloaded while one of its threads is left behind in a read stays loaded, so that the
// thread returns into its code when the read returns at last, rather than into unmapped memory.
TEST (JoinableThreads, AModuleStaysLoadedWhileAThreadLeftBehindMayReturnIntoIt)
{
    int toThread[2] {}, fromThread[2] {};
    ASSERT_EQ (::pipe (toThread), 0);
    ASSERT_EQ (::pipe (fromThread), 0);

    auto* module = ::dlopen (TARVEX_LEFT_BEHIND_PROBE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (module, nullptr) << ::dlerror();
    using LeaveBehind = bool (*) (int, int);
    const auto leaveBehindAReader = reinterpret_cast<LeaveBehind> (::dlsym (module, "leaveBehindAReader"));
    ASSERT_NE (leaveBehindAReader, nullptr);

    ASSERT_TRUE (leaveBehindAReader (toThread[0], fromThread[1]));
    EXPECT_EQ (::dlclose (module), 0);
    EXPECT_NE (::dlopen (TARVEX_LEFT_BEHIND_PROBE, RTLD_NOW | RTLD_NOLOAD), nullptr) << "unloaded under its thread";

    const char byte = 'a';
    ASSERT_EQ (::write (toThread[1], &byte, 1), 1);
    pollfd reply { fromThread[0], POLLIN, 0 };
    ASSERT_EQ (::poll (&reply, 1, quorvane::test::hangGuardMs), 1);
    char done = 0;
    EXPECT_EQ (::read (fromThread[0], &done, 1), 1);
    EXPECT_EQ (done, 'd');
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
