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
    {
        watch->startedAt.store (OfflineWait::now(), std::memory_order_relaxed);
        watch->inAccess.store (true, std::memory_order_release);
    }
}

FileAccessWatch::Access::~Access()
{
    if (watch != nullptr && --watch->depth == 0)
        watch->inAccess.store (false, std::memory_order_release);
}

void FileAccessWatch::Access::failed (int error) const noexcept
{
    if (watch != nullptr && watch->failure == 0)
        watch->failure = error;
}

juce::uint32 FileAccessWatch::getMsInAccess() const noexcept
{
    if (! inAccess.load (std::memory_order_acquire))
        return 0;

    // Read after the flag: a start written before the flag was set is seen with it.
    const auto started = startedAt.load (std::memory_order_relaxed);
    const auto now = OfflineWait::now();
    // The clock is read after the start was stored, but another thread may see a clock a test
    // set back; such a reading counts as no time.
    return now - started < 0x80000000u ? now - started : 0u;
}
} // namespace tarvex
