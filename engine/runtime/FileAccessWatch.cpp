#include "FileAccessWatch.h"

#include "OfflineWait.h"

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

FileAccessWatch::Access::Access() noexcept : watch (timedOn)
{
    if (watch != nullptr && watch->depth++ == 0)
        watch->access.store (((juce::uint64) OfflineWait::now() << 1) | 1u, std::memory_order_release);
}

FileAccessWatch::Access::~Access()
{
    if (watch != nullptr && --watch->depth == 0)
        watch->access.store (0, std::memory_order_release);
}

void FileAccessWatch::Access::failed (int error) const noexcept
{
    if (watch != nullptr && watch->failure == 0)
        watch->failure = error;
}

juce::uint32 FileAccessWatch::getMsInAccess() const noexcept
{
    for (;;)
    {
        const auto seen = access.load (std::memory_order_acquire);
        if (seen == 0)
            return 0;

        // The time counts only if the same access is still under way once the clock has been
        // read: the access may have ended (and another begun) meanwhile, and the time since its
        // start would then be taken for the later one's.
        const auto now = OfflineWait::now();
        if (access.load (std::memory_order_acquire) != seen)
            continue;

        // Another thread may see a clock a test set back; such a reading counts as no time.
        const auto started = (juce::uint32) (seen >> 1);
        return now - started < 0x80000000u ? now - started : 0u;
    }
}
} // namespace tarvex
