#pragma once

#include <cstddef>
#include <cstdint>

namespace quorvane::test
{
// Counts the heap allocations the calling thread makes while an instance is alive, and its calls
// to map and unmap memory (large arrays are mapped from the system, and unmapping one is a system
// call as well). Operator new and the mappings are always counted; the malloc family too, except
// in sanitizer builds, whose runtimes own it. Mappings never get MAP_POPULATE's pages up front,
// as under memory pressure they may not.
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

// While an instance is alive, every allocation of at least minimumBytes fails, on any thread, as
// it would in a process out of address space: mappings, operator new (which throws
// std::bad_alloc) and, where it is counted, the malloc family.
class FailingAllocations
{
public:
    explicit FailingAllocations (std::size_t minimumBytes);
    ~FailingAllocations();

    FailingAllocations (const FailingAllocations&) = delete;
    FailingAllocations& operator= (const FailingAllocations&) = delete;

    // How many allocations have failed since this instance was made.
    std::int64_t failures() const;

private:
    std::int64_t startCount;
};
} // namespace quorvane::test
