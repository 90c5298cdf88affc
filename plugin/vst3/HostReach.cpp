/*
 * Counts holds on an owner: making or copying a Hold adds one, a move passes it on, and its
 * destructor lets go. The last letting go calls the end function with the owner and where it
 * ended; after the host's release, the owner is then kept for good and the module kept loaded.
 */
#include "HostReach.h"

#include "runtime/JoinableThread.h"

#include <utility>

namespace quorvane
{
HostReach::Hold::Hold (HostReach& held) noexcept : reach (&held)
{
    reach->holds.fetch_add (1, std::memory_order_relaxed);
}

HostReach::Hold::Hold (const Hold& other) noexcept : reach (other.reach)
{
    if (reach != nullptr)
        reach->holds.fetch_add (1, std::memory_order_relaxed);
}

HostReach::Hold::Hold (Hold&& other) noexcept : reach (std::exchange (other.reach, nullptr))
{
}

HostReach::Hold& HostReach::Hold::operator= (Hold other) noexcept
{
    std::swap (reach, other.reach);
    return *this;
}

HostReach::Hold::~Hold()
{
    if (reach != nullptr)
        reach->letGo (Ending::afterHostsRelease);
}

HostReach::HostReach (void (*endToUse) (void*, Ending), void* ownerToEnd) noexcept : end (endToUse), owner (ownerToEnd)
{
}

std::uint32_t HostReach::addRef() noexcept
{
    // Adds the calls holding to the host's count: with 2 references and 1 call holding, this gives
    // 3 + 1 = 4.
    return (std::uint32_t) (references.fetch_add (1, std::memory_order_relaxed) + 1 + callsHolding());
}

HostReach::Hold HostReach::hold() noexcept
{
    return Hold (*this);
}

bool HostReach::isHeldByCalls() const noexcept
{
    return holds.load (std::memory_order_acquire) > 1;
}

int HostReach::callsHolding() const noexcept
{
    // Every hold but one is a call's: holds of 3 give 2.
    return holds.load (std::memory_order_relaxed) - 1;
}

void HostReach::letGo (Ending where) noexcept
{
    // fetch_sub returns the count before, so only the letting go that takes it from 1 to 0 goes
    // on.
    if (holds.fetch_sub (1, std::memory_order_acq_rel) != 1)
        return;

    // The last: nothing else touches this any more, and the end may take it with its owner.
    const auto endOwner = end;
    const auto ended = owner;
    endOwner (ended, where);

    if (where == Ending::afterHostsRelease)
    {
        tarvex::keepForGood (ended);
        tarvex::keepModuleLoaded();
    }
}
} // namespace quorvane
