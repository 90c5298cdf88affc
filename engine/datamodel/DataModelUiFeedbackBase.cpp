/*
 * Implements a non-blocking reader/writer lock on one atomic counter for display data.
 */
#include "DataModelUiFeedbackBase.h"

namespace tarvex
{
DataModelUiFeedbackBase::DataModelUiFeedbackBase (const juce::Identifier& tag)
    : DataModelBase (tag, "uifb", 0)
{
}

bool DataModelUiFeedbackBase::tryEnterWrite() const noexcept
{
    int expected = 0;
    // Succeeds only from the free state, so any reader or another writer makes the write fail.
    return lockState.compare_exchange_strong (expected, -1, std::memory_order_acquire);
}

void DataModelUiFeedbackBase::exitWrite() const noexcept
{
    lockState.store (0, std::memory_order_release);
}

bool DataModelUiFeedbackBase::tryEnterRead() const noexcept
{
    auto state = lockState.load (std::memory_order_relaxed);

    // A failed exchange reloads the state, so the loop retries while readers come and go and gives
    // up once a writer holds it.
    while (state >= 0)
        if (lockState.compare_exchange_weak (state, state + 1, std::memory_order_acquire))
            return true;

    return false;
}

void DataModelUiFeedbackBase::exitRead() const noexcept
{
    lockState.fetch_sub (1, std::memory_order_release);
}

DataModelUiFeedbackBase::ScopedTryRead::ScopedTryRead (const DataModelUiFeedbackBase& n) noexcept
    : node (n), locked (n.tryEnterRead())
{
}

DataModelUiFeedbackBase::ScopedTryRead::~ScopedTryRead()
{
    if (locked)
        node.exitRead();
}
} // namespace tarvex
