#pragma once

#include <atomic>

namespace tarvex
{
// A value one thread writes and others read without locks, where only the latest value matters:
// committed document values, meters and display values that runtime units publish. A relaxed
// atomic is one plain load or store on the platforms we ship, and keeps the sanitizers quiet about
// an exchange that is deliberate. It converts to T implicitly, so a reader holding a pointer to it
// simply reads *pointer.
template <typename T>
class RelaxedAtomic
{
public:
    constexpr RelaxedAtomic (T initial = {}) noexcept : value (initial) {}

    RelaxedAtomic (const RelaxedAtomic&) = delete;
    RelaxedAtomic& operator= (const RelaxedAtomic&) = delete;

    T get() const noexcept { return value.load (std::memory_order_relaxed); }
    operator T() const noexcept { return get(); }

    void set (T newValue) noexcept { value.store (newValue, std::memory_order_relaxed); }
    RelaxedAtomic& operator= (T newValue) noexcept { set (newValue); return *this; }

private:
    std::atomic<T> value;
    static_assert (std::atomic<T>::is_always_lock_free);
};
} // namespace tarvex
