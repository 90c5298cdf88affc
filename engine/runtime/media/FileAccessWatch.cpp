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
        watch->publish (0, unknownPlace, none);
}

void FileAccessWatch::Access::failed (int error) const noexcept
{
    if (watch != nullptr && watch->failure == 0)
        watch->failure = error;
}

void FileAccessWatch::begin (Place touched, Step step) noexcept
{
    // The clock is read before the step is published: a reader never waits on it.
    publish (OfflineWait::now(), touched, step == Step::read ? reading : finding);
}

// ThreadSanitizer does not model fences, and says so; every field is an atomic, so it sees no race
// whatever it makes of them.
#if defined(__SANITIZE_THREAD__)
    #pragma GCC diagnostic push
    #pragma GCC diagnostic ignored "-Wtsan"
#endif

void FileAccessWatch::publish (juce::uint32 start, Place touched, juce::uint32 kind) noexcept
{
    const auto written = sequence.load (std::memory_order_relaxed);
    sequence.store (written + 1, std::memory_order_relaxed);
    std::atomic_thread_fence (std::memory_order_release); // the odd sequence before any field
    started.store (start, std::memory_order_relaxed);
    place.store (touched, std::memory_order_relaxed);
    doing.store (kind, std::memory_order_relaxed);
    sequence.store (written + 2, std::memory_order_release); // every field before the even one
}

FileAccessWatch::AccessUnderWay FileAccessWatch::getAccessUnderWay() const noexcept
{
    for (;;)
    {
        const auto before = sequence.load (std::memory_order_acquire);
        if ((before & 1u) != 0)
            continue; // a step being published

        // The clock is read within too: the time since the start counts only if the same access
        // is still under way once it has been read, or it would be taken for a later one's.
        const auto start = started.load (std::memory_order_relaxed);
        const auto touched = place.load (std::memory_order_relaxed);
        const auto kind = doing.load (std::memory_order_relaxed);
        const auto now = OfflineWait::now();
        std::atomic_thread_fence (std::memory_order_acquire); // every field before the second look
        if (sequence.load (std::memory_order_relaxed) != before)
            continue;

        if (kind == none)
            return {};

        // Another thread may see a clock a test set back; such a reading counts as no time.
        return { now - start < 0x80000000u ? now - start : 0u, touched, kind == reading ? Step::read : Step::find };
    }
}

#if defined(__SANITIZE_THREAD__)
    #pragma GCC diagnostic pop
#endif
} // namespace tarvex
