#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>

namespace tarvex
{
// Offline, a block waits for what it needs from a background thread (a requested build, a sample
// file, a prepared impulse response) until it is there or has failed, so that a bounce never
// depends on how busy the machine is. The limit only guards against a thread that never answers;
// a wait that reaches it is counted in the engine context, and the render says so.
//
// The threads that answer call notify() after each change a wait may be waiting for, and every
// waiting thread looks again at once; an answer given without notify() is seen at the next
// recheck.
//
// A wait also ends on a stop, without an answer: its own (an engine released or going) or the
// process-wide one (a render host told to stop).
class OfflineWait
{
public:
    static constexpr juce::uint32 limitMs = 10u * 60u * 1000u;
    static constexpr int recheckMs = 10;

    // Any thread, after a change that may answer a wait: a build reported, a file loaded or
    // failed, a thread stopping.
    static void notify();

    enum class Outcome
    {
        answered,
        expired,   // the limit passed first
        stopped,   // a stop came first
        unanswered // what it waited for will not come soon: a file that does not answer
    };

    // Waits until answered() holds, or until the wait ends first: at the limit (expiredCount is
    // raised), or on a stop (stop set, when given, or stopEveryWait()).
    template <typename Answered>
    static Outcome wait (Answered&& answered, int& expiredCount, const std::atomic<bool>* stop = nullptr)
    {
        const auto start = now();
        const Waiting counted;

        for (;;)
        {
            // Read before the question, so that a notify() after it is never missed.
            const auto seen = generation();

            if (answered())
                return Outcome::answered;

            if (isEveryWaitStopped() || (stop != nullptr && stop->load (std::memory_order_acquire)))
                return Outcome::stopped;

            if (now() - start >= limitMs)
            {
                ++expiredCount;
                return Outcome::expired;
            }

            waitForNotification (seen, recheckMs);
        }
    }

    // As wait(): whether it was answered.
    template <typename Answered>
    static bool until (Answered&& answered, int& expiredCount, const std::atomic<bool>* stop = nullptr)
    {
        return wait (std::forward<Answered> (answered), expiredCount, stop) == Outcome::answered;
    }

    // Ends every wait of the process at its next look (within recheckMs), and every later one at
    // once: for a render host that has been told to stop. Only sets a flag, so a signal handler
    // may call it; a test clears it with false.
    static void stopEveryWait (bool stop = true) noexcept { everyWaitStopped.store (stop, std::memory_order_release); }
    static bool isEveryWaitStopped() noexcept { return everyWaitStopped.load (std::memory_order_acquire); }

    // How many threads are in a wait now; for tests that act while one waits.
    static int getNumWaiting() noexcept { return waiting.load(); }

    // For a thread that acts on the changes waits wait for, rather than waiting for one answer
    // (the sample loader): the count of notifications so far, read before it looks, and a sleep
    // until a later one, or until timeoutMs has passed (-1: no limit).
    static std::uint64_t generation();
    static void waitForNotification (std::uint64_t seen, int timeoutMs);

    // The clock the limit (and how long a file has not answered) is measured on, in
    // milliseconds; tests put another in its place to reach the limit without waiting for it.
    using Clock = juce::uint32 (*)() noexcept;
    static inline std::atomic<Clock> clock { &juce::Time::getMillisecondCounter };
    static juce::uint32 now() noexcept { return clock.load()(); }

private:
    struct Waiting
    {
        Waiting() noexcept { ++waiting; }
        ~Waiting() { --waiting; }
        Waiting (const Waiting&) = delete;
        Waiting& operator= (const Waiting&) = delete;
    };

    static inline std::atomic<int> waiting { 0 };
    static inline std::atomic<bool> everyWaitStopped { false };
    static_assert (std::atomic<bool>::is_always_lock_free); // set from signal handlers
};
} // namespace tarvex
