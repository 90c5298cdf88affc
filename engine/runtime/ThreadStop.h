#pragma once

#include <juce_core/juce_core.h>

namespace tarvex
{
// Asks a thread to exit and waits, timeoutMs at a time, until it has. juce::Thread::stopThread
// kills a thread still running when its timeout ends, which aborts the process when that thread
// is inside a system call; so the media threads are never killed. Nothing they do can block
// without bound (they open regular files only), so the wait ends.
inline void stopThreadWithoutKilling (juce::Thread& thread, int timeoutMs)
{
    thread.signalThreadShouldExit();
    thread.notify();
    while (! thread.waitForThreadToExit (timeoutMs))
    {
    }
}
} // namespace tarvex
