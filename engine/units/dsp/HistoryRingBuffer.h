#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace tarvex
{
// A power-of-two ring of the recent samples of one unit output, read by delayed routes. Writers
// advance the write index and then store; a reader d samples behind the newest sample reads
// readIndex (d).
class HistoryRingBuffer
{
public:
    // A one-channel ring of capacity 1, so that its pointers are valid before any sizing.
    HistoryRingBuffer();

    // Makes room for at least minimumLength + 1 samples (the capacity is the smallest power of two
    // above minimumLength) in numChannels channels, and returns whether anything changed.
    // keepContents keeps the stored samples and the write index and never shrinks; otherwise the
    // ring is cleared and restarts at index 0. Allocates: builder side only.
    bool resize (int minimumLength, int numChannels, bool keepContents);

    // The capacity that resize with these arguments leaves, so that rings can be planned before
    // anything is allocated.
    int getCapacityAfterResize (int minimumLength, int numChannels, bool keepContents) const noexcept;

    // Clears the samples and restarts at index 0.
    void clear() noexcept;

    int advanceWriteIndex() noexcept { return writeIndex = (writeIndex + 1) & mask; }
    int readIndex (int delay) const noexcept { return (capacity + writeIndex - delay) & mask; }

    int getCapacity() const noexcept { return capacity; }
    int getNumChannels() const noexcept { return storage.getNumChannels(); }

    //==============================================================================
    juce::AudioBuffer<float> storage;
    float* channel0 = nullptr;
    float* channel1 = nullptr; // channel0 again in a one-channel ring
    int mask = 0;
    int writeIndex = 0;
    int capacity = 0;

    JUCE_DECLARE_NON_COPYABLE (HistoryRingBuffer)
};
} // namespace tarvex
