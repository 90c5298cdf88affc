#pragma once

#include "runtime/OfflineWait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace quorvane::test
{
// Puts a clock of the test's own in place of the one offline waits measure their limit on, for as
// long as it lives: a test moves it on to any point of a wait without waiting for it.
class OfflineWaitClock
{
public:
    // With a step, every reading moves the clock on by it too: a step of the limit ends every
    // wait that is not answered at its first look.
    explicit OfflineWaitClock (juce::uint32 stepPerReading = 0)
    {
        step = stepPerReading;
        tarvex::OfflineWait::clock = &read;
    }

    ~OfflineWaitClock() { tarvex::OfflineWait::clock = &juce::Time::getMillisecondCounter; }

    OfflineWaitClock (const OfflineWaitClock&) = delete;
    OfflineWaitClock& operator= (const OfflineWaitClock&) = delete;

    // Moves the clock on and has every waiting thread look at it.
    void advance (juce::uint32 milliseconds)
    {
        now += milliseconds;
        tarvex::OfflineWait::notify();
    }

private:
    static juce::uint32 read() noexcept { return now.fetch_add (step.load()); }
    static inline std::atomic<juce::uint32> now { 0 }, step { 0 };
};

// Returns once count threads are inside an offline wait; the bound only guards against a hang.
inline bool waitUntilWaiting (int count)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes (2);
    while (tarvex::OfflineWait::getNumWaiting() < count)
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::yield();
    }
    return true;
}
} // namespace quorvane::test
