#pragma once

#include <juce_core/juce_core.h>

namespace tarvex
{
// Offline, a block waits for what it needs from a background thread (a requested build, a sample
// file, a prepared impulse response) until it is there or has failed, so that a bounce never
// depends on how busy the machine is. The limit only guards against a thread that never answers;
// a wait that reaches it is counted in the engine context, and the render says so.
struct OfflineWait
{
    static constexpr juce::uint32 limitMs = 10u * 60u * 1000u;

    // Polls until answered() holds; false, with expiredCount raised, when the limit passes first.
    template <typename Answered>
    static bool until (Answered&& answered, int& expiredCount) noexcept
    {
        const auto start = juce::Time::getMillisecondCounter();

        while (! answered())
        {
            if (juce::Time::getMillisecondCounter() - start >= limitMs)
            {
                ++expiredCount;
                return false;
            }

            juce::Thread::sleep (1);
        }

        return true;
    }
};
} // namespace tarvex
