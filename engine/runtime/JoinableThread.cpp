#include "JoinableThread.h"

#include <cxxabi.h>
#include <system_error>

namespace tarvex
{
bool JoinableThread::startThread()
{
    jassert (! thread.joinable());
    exitRequested.store (false, std::memory_order_release);

    try
    {
        thread = std::thread ([this] {
            juce::Thread::setCurrentThreadName (name);
            runUntilStopped();
        });
        return true;
    }
    catch (const std::system_error&)
    {
        return false;
    }
}

void JoinableThread::runUntilStopped()
{
    for (;;)
    {
        try
        {
            run();
            return;
        }
        catch (const abi::__forced_unwind&)
        {
            throw; // a cancelled thread must unwind
        }
        catch (...)
        {
        }

        if (threadShouldExit())
            return;
        wait (restartPauseMs);
    }
}

void JoinableThread::signalThreadShouldExit()
{
    exitRequested.store (true, std::memory_order_release);
    wakeUp.signal();
}

void JoinableThread::stopThread()
{
    signalThreadShouldExit();

    if (thread.joinable())
    {
        jassert (thread.get_id() != std::this_thread::get_id());
        thread.join();
    }
}
} // namespace tarvex
