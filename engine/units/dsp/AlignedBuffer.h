#pragma once

#include "AlignedMemory.h"

#include <algorithm>
#include <cstddef>
#include <type_traits>

namespace tarvex
{
// A heap array of plain numbers whose first element sits on a 64-byte boundary, so the vector
// loads of the transforms never straddle a cache line. Allocates only in allocate() (the
// contents start zeroed) and allocateUninitialised(); a large array is mapped from the system
// (see AlignedMemory).
template <typename T>
class AlignedBuffer
{
public:
    static_assert (std::is_trivially_copyable_v<T>, "AlignedBuffer holds plain numbers only");

    static constexpr std::size_t alignment = AlignedMemory::alignment;

    AlignedBuffer() = default;
    explicit AlignedBuffer (std::size_t numElements) { allocate (numElements); }

    // Replaces the contents with numElements zeroes.
    void allocate (std::size_t numElements)
    {
        assign (numElements, AlignedMemory::Contents::zeroed);
    }

    // Replaces the contents with numElements left as they come, for an array whose every element
    // is written before it is read, off the audio thread: a large one then costs no extra pass.
    void allocateUninitialised (std::size_t numElements)
    {
        assign (numElements, AlignedMemory::Contents::uninitialised);
    }

    void clear() noexcept { std::fill (elements, elements + count, T {}); }

    T* data() noexcept { return elements; }
    const T* data() const noexcept { return elements; }
    std::size_t size() const noexcept { return count; }

    T& operator[] (std::size_t i) noexcept { return elements[i]; }
    const T& operator[] (std::size_t i) const noexcept { return elements[i]; }

private:
    void assign (std::size_t numElements, AlignedMemory::Contents contents)
    {
        storage = AlignedMemory (numElements * sizeof (T), contents);
        elements = reinterpret_cast<T*> (storage.get());
        count = numElements;
    }

    AlignedMemory storage;
    T* elements = nullptr;
    std::size_t count = 0;
};
} // namespace tarvex
