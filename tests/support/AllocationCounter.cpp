/*
 * Replaces the process's allocation entry points (operator new and delete, the malloc family, mmap
 * and munmap) so that each allocation is first noted for the calling thread and then checked
 * against a size threshold. AllocationCounter arms the per-thread counting through two
 * thread-locals. FailingAllocations sets a process-wide threshold through atomics, so it reaches
 * every thread. In sanitizer builds the malloc family is left to the sanitizer runtime, and
 * operator new falls back to std::malloc while still being counted once. Every delete goes to
 * std::free.
 */
#include "AllocationCounter.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <new>

#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 // Sanitizer runtimes define the malloc family themselves, so these replacements are left out of
 // those builds.
 #define QUORVANE_COUNT_MALLOC 0
#else
 #define QUORVANE_COUNT_MALLOC 1
#endif

namespace
{
// Plain thread-locals: reading them never allocates, so they are safe inside the allocator.
thread_local int armedDepth = 0;
// Never reset: each AllocationCounter reads the difference from its own startCount, so nested
// counters each see only what happened since they began.
thread_local std::int64_t allocationCount = 0;

inline void noteAllocation() noexcept
{
    // armedDepth counts the live AllocationCounters on this thread, so counting goes on until the
    // outermost one is destroyed.
    if (armedDepth > 0)
        ++allocationCount;
}

// 0 while no FailingAllocations is alive.
std::atomic<std::size_t> failFrom { 0 };
std::atomic<std::int64_t> failureCount { 0 };

inline bool failsAllocation (std::size_t size) noexcept
{
    // Relaxed ordering is enough, as only the threshold's current value is read and nothing else
    // is published with it.
    const auto from = failFrom.load (std::memory_order_relaxed);
    // With failFrom at 4096, a 4095-byte request passes and a 4096-byte one fails; 0 turns failing
    // off.
    if (from == 0 || size < from)
        return false;
    failureCount.fetch_add (1, std::memory_order_relaxed);
    return true;
}
} // namespace

// Mappings are counted in every build but the thread sanitizer's, whose runtime maps memory while
// it starts, through these, before it can run instrumented code (its runs take only the threading
// tests, which count no mappings). The address sanitizer intercepts mmap itself: in its build these
// pass the call on to its own, elsewhere to the system.
#if ! defined(__SANITIZE_THREAD__)
extern "C"
{
void* __interceptor_mmap (void*, std::size_t, int, int, int, off_t) __attribute__ ((weak));
void* __interceptor_mmap64 (void*, std::size_t, int, int, int, off_t) __attribute__ ((weak));
int __interceptor_munmap (void*, std::size_t) __attribute__ ((weak));
}

namespace
{
// intercepted is the address sanitizer's weak interceptor, null where none is linked; the raw
// syscall then avoids re-entering the mmap this file defines.
void* mapMemory (void* (*intercepted) (void*, std::size_t, int, int, int, off_t),
                 void* address, std::size_t length, int protection, int flags, int fd, off_t offset) noexcept
{
    noteAllocation();
    if (failsAllocation (length))
    {
        errno = ENOMEM;
        return MAP_FAILED;
    }

    // MAP_POPULATE is best effort (under memory pressure pages are left for their first touch): the
    // tests take it at its worst, so that nothing passes by relying on it.
    flags &= ~MAP_POPULATE;

    if (intercepted != nullptr)
        return intercepted (address, length, protection, flags, fd, offset);
    return reinterpret_cast<void*> (syscall (SYS_mmap, address, length, protection, flags, fd, offset));
}
} // namespace

extern "C"
{
void* mmap (void* address, std::size_t length, int protection, int flags, int fd, off_t offset)
{
    return mapMemory (__interceptor_mmap, address, length, protection, flags, fd, offset);
}

void* mmap64 (void* address, std::size_t length, int protection, int flags, int fd, off_t offset)
{
    return mapMemory (__interceptor_mmap64, address, length, protection, flags, fd, offset);
}

int munmap (void* address, std::size_t length)
{
    // Unmapping is counted but never failed, so memory can still be released while allocations are
    // being refused.
    noteAllocation();
    if (__interceptor_munmap != nullptr)
        return __interceptor_munmap (address, length);
    return (int) syscall (SYS_munmap, address, length);
}
}
#endif

#if QUORVANE_COUNT_MALLOC
extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);
void __libc_free (void*);

void* malloc (std::size_t size)
{
    noteAllocation();
    return failsAllocation (size) ? nullptr : __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size)
{
    noteAllocation();
    return failsAllocation (count * size) ? nullptr : __libc_calloc (count, size);
}

void* realloc (void* p, std::size_t size)
{
    noteAllocation();
    return failsAllocation (size) ? nullptr : __libc_realloc (p, size);
}

void* memalign (std::size_t alignment, std::size_t size)
{
    noteAllocation();
    return failsAllocation (size) ? nullptr : __libc_memalign (alignment, size);
}

void* aligned_alloc (std::size_t alignment, std::size_t size)
{
    noteAllocation();
    // aligned_alloc goes through the same memalign path, with the same count and threshold.
    return failsAllocation (size) ? nullptr : __libc_memalign (alignment, size);
}

int posix_memalign (void** out, std::size_t alignment, std::size_t size)
{
    noteAllocation();
    void* p = failsAllocation (size) ? nullptr : __libc_memalign (alignment, size);
    if (p == nullptr)
        return 12; // ENOMEM
    *out = p;
    return 0;
}

void free (void* p)
{
    // Frees are not counted; the counters track only acquisitions.
    __libc_free (p);
}
}
#endif

namespace
{
// The raw allocator underneath operator new, so one allocation is counted once.
void* rawAllocate (std::size_t size) noexcept
{
   #if QUORVANE_COUNT_MALLOC
    // Calling __libc_malloc rather than the replaced malloc keeps one operator new from being
    // counted or threshold-checked twice.
    return __libc_malloc (size);
   #else
    return std::malloc (size);
   #endif
}

void* rawAllocateAligned (std::size_t alignment, std::size_t size) noexcept
{
   #if QUORVANE_COUNT_MALLOC
    return __libc_memalign (alignment, size);
   #else
    void* p = nullptr;
    return posix_memalign (&p, alignment, size) == 0 ? p : nullptr;
   #endif
}

void* allocateOrThrow (std::size_t size)
{
    noteAllocation();
    if (failsAllocation (size))
        throw std::bad_alloc();
    // A zero-byte request is raised to 1 so that operator new still returns a distinct non-null
    // pointer.
    if (void* p = rawAllocate (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    noteAllocation();
    if (failsAllocation (size))
        throw std::bad_alloc();
    if (void* p = rawAllocateAligned (static_cast<std::size_t> (alignment), size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size) { return allocateOrThrow (size); }
void* operator new[] (std::size_t size) { return allocateOrThrow (size); }
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    // The nothrow forms turn both a threshold failure and real exhaustion into nullptr.
    try { return allocateOrThrow (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocateOrThrow (size); } catch (...) { return nullptr; }
}
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }

namespace quorvane::test
{
// The count is read before arming, so the constructor's own work is not included.
AllocationCounter::AllocationCounter() : startCount (allocationCount) { ++armedDepth; }
AllocationCounter::~AllocationCounter() { --armedDepth; }
std::int64_t AllocationCounter::allocations() const { return allocationCount - startCount; }
bool AllocationCounter::countsMalloc() { return QUORVANE_COUNT_MALLOC != 0; }

FailingAllocations::FailingAllocations (std::size_t minimumBytes) : startCount (failureCount.load())
{
    // minimumBytes 0 is stored as 1 because 0 means disarmed: every nonzero request then fails,
    // while a zero-byte request (0 < 1) still passes.
    failFrom.store (minimumBytes == 0 ? 1 : minimumBytes);
}

// Disarms for all threads at once; a second live FailingAllocations would share this single
// threshold.
FailingAllocations::~FailingAllocations() { failFrom.store (0); }
// failureCount is process-wide, so failures on any thread are included.
std::int64_t FailingAllocations::failures() const { return failureCount.load() - startCount; }
} // namespace quorvane::test
