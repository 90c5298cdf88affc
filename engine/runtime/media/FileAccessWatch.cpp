#include "FileAccessWatch.h"

#include "runtime/OfflineWait.h"

namespace tarvex
{
namespace
{
    thread_local FileAccessWatch* timedOn = nullptr;
} // namespace

FileAccessWatch::Timing::Timing (FileAccessWatch& watch) noexcept : previous (timedOn)
{
    timedOn = &watch;
}

FileAccessWatch::Timing::~Timing()
{
    timedOn = previous;
}

FileAccessWatch::Access::Access (Place touched, Step step) noexcept : watch (timedOn)
{
    if (watch != nullptr && (watch->depth++ == 0 || touched != unknownPlace))
        watch->begin (touched, step);
}

FileAccessWatch::Access::~Access()
{
    if (watch != nullptr && --watch->depth == 0)
        watch->access.store (0, std::memory_order_release);
}

void FileAccessWatch::begin (Place touched, Step step) noexcept
{
    place.store (touched, std::memory_order_release);
    const auto counted = (juce::uint64) (++count & 0x3fffffffu) << 2;
    const auto stepBit = step == Step::read ? 2u : 0u;
    access.store (((juce::uint64) OfflineWait::now() << 32) | counted | stepBit | 1u, std::memory_order_release);
}

void FileAccessWatch::Access::failed (int error) const noexcept
{
    if (watch != nullptr && watch->failure == 0)
        watch->failure = error;
}

FileAccessWatch::AccessUnderWay FileAccessWatch::getAccessUnderWay() const noexcept
{
    for (;;)
    {
        const auto seen = access.load (std::memory_order_acquire);
        if (seen == 0)
            return {};

        // The time and the place count only if the same access is still under way once the clock
        // and the place have been read: the access may have ended (and another begun) meanwhile,
        // and the time since its start, or its place, would then be taken for the later one's.
        const auto touched = place.load (std::memory_order_acquire);
        const auto now = OfflineWait::now();
        if (access.load (std::memory_order_acquire) != seen)
            continue;

        // Another thread may see a clock a test set back; such a reading counts as no time.
        const auto started = (juce::uint32) (seen >> 32);
        return { now - started < 0x80000000u ? now - started : 0u, touched, (seen & 2u) != 0 ? Step::read : Step::find };
    }
}
} // namespace tarvex
