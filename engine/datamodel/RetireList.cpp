/*
 * The cells form a fixed ring, and each cell's sequence number coordinates the producers. reserve
 * debits freeSlots before any retire call, so push never meets a full ring; pop credits the slot
 * back only once its cell is recycled. releaseAll is the single consumer. It drains the ring when
 * the timer fires, when asked, or on destruction, and drops one reference from each retired
 * object.
 */
#include "RetireList.h"

namespace tarvex
{
namespace
{
constexpr size_t cellMask = RetireList::capacity - 1;

std::ptrdiff_t distance (size_t sequence, size_t position) noexcept
{
    // The unsigned difference is read as signed, so a sequence behind the position comes out
    // negative even after the counters wrap.
    return static_cast<std::ptrdiff_t> (sequence - position);
}
} // namespace

RetireList::RetireList()
    : cells (std::make_unique<Cell[]> (capacity))
{
    // Cell i starts at sequence i, which marks it free for the push at position i. Position + 1
    // marks it filled, and position + capacity frees it for the next lap.
    for (size_t i = 0; i < (size_t) capacity; ++i)
        cells[i].sequence.store (i, std::memory_order_relaxed);

    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        startTimer (releaseIntervalMs);
}

RetireList::~RetireList()
{
    stopTimer();
    releaseAll();
}

bool RetireList::reserve (int count) noexcept
{
    if (count <= 0)
        return true;

    auto available = freeSlots.load();

    // A failed compare_exchange_weak reloads available, so the loop retries until it succeeds or
    // other claims leave too little room.
    while (available >= count)
        if (freeSlots.compare_exchange_weak (available, available - count))
            return true;

    return false;
}

void RetireList::retire (juce::ReferenceCountedObject* object) noexcept
{
    push (object);
}

void RetireList::retire (juce::String&& text) noexcept
{
    push (std::move (text));
}

void RetireList::push (Item&& item) noexcept
{
    auto position = pushPosition.load (std::memory_order_relaxed);

    for (;;)
    {
        auto& cell = cells[position & cellMask];
        const auto sequence = cell.sequence.load (std::memory_order_acquire);
        const auto lag = distance (sequence, position);

        if (lag == 0)
        {
            // On failure, position holds the latest value and the loop retries the cell that value
            // names.
            if (pushPosition.compare_exchange_weak (position, position + 1, std::memory_order_relaxed))
            {
                cell.item = std::move (item);
                cell.sequence.store (position + 1, std::memory_order_release);
                return;
            }
        }
        else
        {
            // A claimed slot always has a free cell behind it; another producer took this one.
            jassert (lag > 0);
            position = pushPosition.load (std::memory_order_relaxed);
        }
    }
}

bool RetireList::pop (Item& item) noexcept
{
    const auto position = popPosition.load (std::memory_order_relaxed);
    auto& cell = cells[position & cellMask];

    // A filled cell holds sequence position + 1, so anything lower means nothing has been
    // published here yet.
    if (distance (cell.sequence.load (std::memory_order_acquire), position + 1) < 0)
        return false; // empty, or the next producer has not finished writing

    popPosition.store (position + 1, std::memory_order_relaxed);
    item = std::move (cell.item);
    cell.item = std::monostate {};
    // Frees the cell for the push exactly one lap of capacity later.
    cell.sequence.store (position + capacity, std::memory_order_release);
    // The room returns to reserve only after the cell is usable again.
    freeSlots.fetch_add (1);
    return true;
}

void RetireList::releaseAll()
{
    // exchange returns the previous flag, so a second caller sees true and leaves the draining to
    // the first.
    if (releasing.exchange (true))
        return;

    Item item;

    while (pop (item))
    {
        if (auto* object = std::get_if<juce::ReferenceCountedObject*> (&item))
            (*object)->decReferenceCount();

        // Resetting the variant frees a retired text here, before the next pop.
        item = std::monostate {};
    }

    releasing.store (false);
}

void RetireList::releaseUnattended()
{
    if (isTimerRunning())
        return;

    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        startTimer (releaseIntervalMs);
    else
        releaseAll();
}

void RetireList::timerCallback()
{
    releaseAll();
}
} // namespace tarvex
