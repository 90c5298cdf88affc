#include "HistoryRingBuffer.h"

#include <bit>

namespace tarvex
{
namespace
{
    // Larger rings than this are refused by the builder long before; the bound keeps the
    // power-of-two arithmetic inside int.
    constexpr int largestMinimumLength = (1 << 30) - 1;
} // namespace

HistoryRingBuffer::HistoryRingBuffer()
{
    resize (0, 1, false);
}

int HistoryRingBuffer::getCapacityAfterResize (int minimumLength, int numChannels, bool keepContents) const noexcept
{
    minimumLength = juce::jlimit (0, largestMinimumLength, minimumLength);
    const auto needed = static_cast<int> (std::bit_ceil (static_cast<unsigned> (minimumLength) + 1u));

    // Kept contents never shrink while the channels stay.
    if (keepContents && capacity >= needed && juce::jmax (1, numChannels) == storage.getNumChannels())
        return capacity;

    return needed;
}

bool HistoryRingBuffer::resize (int minimumLength, int numChannels, bool keepContents)
{
    jassert (minimumLength <= largestMinimumLength && numChannels > 0);
    numChannels = juce::jmax (1, numChannels);

    const int newCapacity = getCapacityAfterResize (minimumLength, numChannels, keepContents);

    if (newCapacity == capacity && numChannels == storage.getNumChannels())
        return false;

    if (keepContents)
    {
        storage.setNotClear(); // writers store through raw pointers, which the buffer never sees
        storage.setSize (numChannels, newCapacity, true, true, true);
    }
    else
    {
        storage.setSize (numChannels, newCapacity, false, true, true);
        clear();
    }

    channel0 = storage.getWritePointer (0);
    channel1 = storage.getWritePointer (numChannels >= 2 ? 1 : 0);
    capacity = newCapacity;
    mask = newCapacity - 1;
    writeIndex &= mask; // a ring that lost channels may have been shrunk under its write index
    return true;
}

void HistoryRingBuffer::clear() noexcept
{
    storage.setNotClear();
    storage.clear();
    writeIndex = 0;
}
} // namespace tarvex
