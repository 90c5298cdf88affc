#include "ControllerLife.h"

#include "FrameworkHolds.h"
#include "HostHandler.h"

#include "runtime/JoinableThread.h"

#include <condition_variable>
#include <mutex>
#include <utility>

namespace quorvane
{
namespace
{
    // The ends that come after a host's release, against the process's exit. Never destroyed: an
    // end may come after the exit's destructors.
    struct LateEnds
    {
        // An end left to a late holder: expected until it has come (or been given up at the exit).
        void expect()
        {
            const std::lock_guard<std::mutex> lock (mutex);
            ++expected;
        }

        bool begin()
        {
            const std::lock_guard<std::mutex> lock (mutex);
            if (exiting)
                return false;
            ++underWay;
            return true;
        }

        // An end that has come (under way from begin(), or not), or that the exit gave up.
        void finish (bool wasUnderWay, bool wasExpected)
        {
            {
                const std::lock_guard<std::mutex> lock (mutex);
                underWay -= wasUnderWay ? 1 : 0;
                expected -= wasExpected ? 1 : 0;
            }
            ended.notify_all();
        }

        std::mutex mutex; // everything below
        std::condition_variable ended;
        int expected = 0;
        int underWay = 0;
        bool exiting = false;
    };

    LateEnds& lateEnds()
    {
        return tarvex::keptForGood<LateEnds>();
    }

    // Destroyed as the process exits, before whatever an end uses that was made before it. An end
    // whose holder the host has just answered comes at once: waited for, for as long as a host's
    // answer is waited for, so that the framework does not run on into the static destructors
    // (one whose answer never comes is not). Then waits for an end under way, and lets none begin.
    struct ExitAfterLateEnds
    {
        ~ExitAfterLateEnds()
        {
            auto& ends = lateEnds();
            std::unique_lock<std::mutex> lock (ends.mutex);
            ends.ended.wait_for (lock, HostHandler::defaultAnswerBound, [&ends] { return ends.expected == 0; });
            ends.exiting = true;
            ends.ended.wait (lock, [&ends] { return ends.underWay == 0; });
            lock.unlock();

            // What an end handed over for the host's next call into the module, which never came
            // (a host that unloaded it without leaving it): dropped on the exiting thread, a host's,
            // so that the framework's threads end before its static destructors run.
            FrameworkHolds::dropOnHostThread();
        }
    };
} // namespace

ControllerLife::Hold::Hold (ControllerLife& held) noexcept : life (&held)
{
    life->holds.fetch_add (1, std::memory_order_relaxed);
}

ControllerLife::Hold::Hold (const Hold& other) noexcept : life (other.life)
{
    if (life != nullptr)
        life->holds.fetch_add (1, std::memory_order_relaxed);
}

ControllerLife::Hold::Hold (Hold&& other) noexcept : life (std::exchange (other.life, nullptr))
{
}

ControllerLife::Hold& ControllerLife::Hold::operator= (Hold other) noexcept
{
    std::swap (life, other.life);
    return *this;
}

ControllerLife::Hold::~Hold()
{
    if (life != nullptr)
        life->drop (Ending::afterHostsRelease);
}

ControllerLife::ControllerLife (void (*endToUse) (void*, Ending), void* ownerToEnd) noexcept : end (endToUse), owner (ownerToEnd)
{
}

std::uint32_t ControllerLife::addRef() noexcept
{
    const auto before = references.fetch_add (1, std::memory_order_acq_rel);
    if ((before & countMask) == 0 && (before & hostReleasedLast) != 0)
        holds.fetch_add (1, std::memory_order_relaxed); // taken within a call that holds the owner
    return (std::uint32_t) ((before & countMask) + 1) + (std::uint32_t) callsHolding();
}

ControllerLife::Counted ControllerLife::countOneLess() noexcept
{
    auto current = references.load (std::memory_order_relaxed);
    for (;;)
    {
        if ((current & countMask) == 0)
            return { 0, Last::none };

        auto next = current - 1;
        auto last = Last::none;
        if ((next & countMask) == 0)
        {
            last = (current & hostReleasedLast) == 0 ? Last::hostsRelease : Last::lateReference;
            next |= hostReleasedLast;
        }
        if (references.compare_exchange_weak (current, next, std::memory_order_acq_rel, std::memory_order_relaxed))
            return { (std::uint32_t) (next & countMask), last };
    }
}

ControllerLife::Hold ControllerLife::hold() noexcept
{
    return Hold (*this);
}

bool ControllerLife::isHeldByCalls() const noexcept
{
    return holds.load (std::memory_order_acquire) > 1;
}

int ControllerLife::callsHolding() const noexcept
{
    return holds.load (std::memory_order_relaxed) - 1;
}

void ControllerLife::endsMayComeAfterRelease()
{
    // The host may unload the module once its release has returned, without leaving it first.
    tarvex::keepModuleLoaded();

    // Made in the host's call, once the owner and what it uses exist.
    lateEnds().expect();
    static const ExitAfterLateEnds exitAfterLateEnds;
    endExpectedLate = true;
}

void ControllerLife::drop (Ending where) noexcept
{
    if (holds.fetch_sub (1, std::memory_order_acq_rel) != 1)
        return;

    // The last: nothing else touches this any more, and the end takes it with its owner.
    const auto endOwner = end;
    const auto ended = owner;
    const bool expected = endExpectedLate;
    if (where == Ending::inHostsRelease)
    {
        endOwner (ended, where);
        if (expected)
            lateEnds().finish (false, true);
        return;
    }

    auto& ends = lateEnds();
    if (! ends.begin())
    {
        ends.finish (false, expected);
        return; // the process is ending: the owner goes with it
    }

    endOwner (ended, where);
    ends.finish (true, expected);
}
} // namespace quorvane
