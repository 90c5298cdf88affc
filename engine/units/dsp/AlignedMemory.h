#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace tarvex
{
// Raw memory whose start sits on a 64-byte boundary. A block of a megabyte or more is mapped from
// the system directly instead of taken from the allocator, so that once freed it goes back to the
// system at once: the allocator keeps large freed blocks resident in the heap of the thread that
// made them (its threshold for mapping grows past their size as soon as one such block is freed),
// and a long impulse response replaced by another would leave its memory behind. A block that
// cannot be had throws std::bad_alloc, mapped or not.
class AlignedMemory
{
public:
    static constexpr std::size_t alignment = 64;
    static constexpr std::size_t mappedFrom = std::size_t (1) << 20;

    enum class Contents
    {
        zeroed,       // cleared, and resident before it is used
        uninitialised // for memory whose every byte the allocating thread writes before it is read
    };

    AlignedMemory() = default;

    AlignedMemory (std::size_t bytes, Contents contents)
    {
#if defined(__linux__)
        if (bytes >= mappedFrom)
        {
            // Pages come zeroed, but only on their first touch: the thread that allocates touches
            // them, so that the audio thread that plays them never takes the page faults.
            // MAP_POPULATE would not do: under memory pressure it leaves pages for that first touch.
            void* const mapped = mmap (nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (mapped == MAP_FAILED)
                throw std::bad_alloc();

            block = aligned = static_cast<std::byte*> (mapped); // page-aligned
            mappedBytes = bytes;
            if (contents == Contents::zeroed)
                touchPages();
            return;
        }
#endif

        block = new std::byte[bytes + alignment];
        if (contents == Contents::zeroed)
            std::memset (block, 0, bytes + alignment);

        const auto address = reinterpret_cast<std::uintptr_t> (block);
        aligned = block + (((address + alignment - 1) & ~static_cast<std::uintptr_t> (alignment - 1)) - address);
    }

    ~AlignedMemory() { release(); }

    AlignedMemory (AlignedMemory&& other) noexcept
        : block (std::exchange (other.block, nullptr)),
          mappedBytes (std::exchange (other.mappedBytes, 0)),
          aligned (std::exchange (other.aligned, nullptr))
    {
    }

    AlignedMemory& operator= (AlignedMemory&& other) noexcept
    {
        if (this != &other)
        {
            release();
            block = std::exchange (other.block, nullptr);
            mappedBytes = std::exchange (other.mappedBytes, 0);
            aligned = std::exchange (other.aligned, nullptr);
        }
        return *this;
    }

    AlignedMemory (const AlignedMemory&) = delete;
    AlignedMemory& operator= (const AlignedMemory&) = delete;

    std::byte* get() const noexcept { return aligned; }

private:
#if defined(__linux__)
    // A write makes each page the process's own; a read would only map the shared zero page, and
    // the first write would still fault.
    void touchPages() noexcept
    {
        static const auto pageSize = (std::size_t) sysconf (_SC_PAGESIZE);
        auto* const bytes = reinterpret_cast<volatile std::byte*> (block);
        for (std::size_t i = 0; i < mappedBytes; i += pageSize)
            bytes[i] = std::byte {};
    }
#endif

    void release() noexcept
    {
#if defined(__linux__)
        if (mappedBytes != 0)
            munmap (block, mappedBytes);
        else
#endif
            delete[] block;

        block = aligned = nullptr;
        mappedBytes = 0;
    }

    std::byte* block = nullptr;  // as allocated or mapped
    std::size_t mappedBytes = 0; // non-zero when mapped
    std::byte* aligned = nullptr;
};
} // namespace tarvex
