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

bool HistoryRingBuffer::resize (int minimumLength, int numChannels, bool keepContents)
{
    jassert (minimumLength <= largestMinimumLength && numChannels > 0);
    minimumLength = juce::jlimit (0, largestMinimumLength, minimumLength);
    numChannels = juce::jmax (1, numChannels);

    const auto newCapacity = static_cast<int> (std::bit_ceil (static_cast<unsigned> (minimumLength) + 1u));
    const bool sameChannels = numChannels == storage.getNumChannels();

    if (keepContents)
    {
        if (capacity >= newCapacity && sameChannels)
            return false;

        storage.setNotClear(); // writers store through raw pointers, which the buffer never sees
        storage.setSize (numChannels, newCapacity, true, true, true);
    }
    else
    {
        if (capacity == newCapacity && sameChannels)
            return false;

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
