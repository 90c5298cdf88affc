#pragma once

#include <cstdint>

namespace quorvane::test
{
// Counts the heap allocations the calling thread makes while an instance is alive. Operator new
// is always counted; the malloc family too, except in sanitizer builds, whose runtimes own it.
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();

    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;

    std::int64_t allocations() const;

    static bool countsMalloc();

private:
    std::int64_t startCount;
};
} // namespace quorvane::test
