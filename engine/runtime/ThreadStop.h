#pragma once

#include <juce_core/juce_core.h>

namespace tarvex
{
// Asks a thread to exit and waits, timeoutMs at a time, until it has. juce::Thread::stopThread
// kills a thread still running when its timeout ends, which aborts the process when that thread
// is inside a system call; so the threads here are never killed, and each keeps its steps short
// enough to notice the request within timeoutMs.
inline void stopThreadWithoutKilling (juce::Thread& thread, int timeoutMs)
{
    thread.signalThreadShouldExit();
    thread.notify();
    while (! thread.waitForThreadToExit (timeoutMs))
    {
    }
}
} // namespace tarvex
