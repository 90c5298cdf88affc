#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>

namespace tarvex
{
// A heap array of plain numbers whose first element sits on a 64-byte boundary, so the vector
// loads of the transforms never straddle a cache line. Allocates only in allocate() (the
// contents start zeroed) and allocateUninitialised().
template <typename T>
class AlignedBuffer
{
public:
    static_assert (std::is_trivially_copyable_v<T>, "AlignedBuffer holds plain numbers only");

    static constexpr std::size_t alignment = 64;

    AlignedBuffer() = default;
    explicit AlignedBuffer (std::size_t numElements) { allocate (numElements); }

    // Replaces the contents with numElements zeroes.
    void allocate (std::size_t numElements)
    {
        storage = std::make_unique<std::byte[]> (numElements * sizeof (T) + alignment);
        align (numElements);
    }

    // Replaces the contents with numElements left as they come, for an array whose every element
    // is written before it is read, off the audio thread: a large one then costs no extra pass.
    void allocateUninitialised (std::size_t numElements)
    {
        storage.reset (new std::byte[numElements * sizeof (T) + alignment]);
        align (numElements);
    }

    void clear() noexcept { std::fill (elements, elements + count, T {}); }

    T* data() noexcept { return elements; }
    const T* data() const noexcept { return elements; }
    std::size_t size() const noexcept { return count; }

    T& operator[] (std::size_t i) noexcept { return elements[i]; }
    const T& operator[] (std::size_t i) const noexcept { return elements[i]; }

private:
    void align (std::size_t numElements) noexcept
    {
        const auto address = reinterpret_cast<std::uintptr_t> (storage.get());
        const auto aligned = (address + alignment - 1) & ~static_cast<std::uintptr_t> (alignment - 1);
        elements = reinterpret_cast<T*> (storage.get() + (aligned - address));
        count = numElements;
    }

    std::unique_ptr<std::byte[]> storage;
    T* elements = nullptr;
    std::size_t count = 0;
};
} // namespace tarvex
