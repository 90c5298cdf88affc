#pragma once

#include <atomic>

namespace tarvex
{
// The reader-side copy of a document value. Only the commit passes write it; runtime code reads it
// without locks, possibly from another thread than the pass that wrote it, so it is a relaxed
// atomic (one plain load or store on the platforms we ship). It converts to T implicitly, so a
// runtime unit holding a pointer to it simply reads *pointer.
template <typename T>
class CommittedValue
{
public:
    constexpr CommittedValue (T initial = {}) noexcept : value (initial) {}

    CommittedValue (const CommittedValue&) = delete;
    CommittedValue& operator= (const CommittedValue&) = delete;

    T get() const noexcept { return value.load (std::memory_order_relaxed); }
    operator T() const noexcept { return get(); }

    void set (T newValue) noexcept { value.store (newValue, std::memory_order_relaxed); }
    CommittedValue& operator= (T newValue) noexcept { set (newValue); return *this; }

private:
    std::atomic<T> value;
    static_assert (std::atomic<T>::is_always_lock_free);
};
} // namespace tarvex
