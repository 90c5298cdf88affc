#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace tarvex
{
// A fixed integer delay for a stereo sample pair, used to line up the latencies of parallel paths.
class StereoDelayLine
{
public:
    StereoDelayLine();

    // Sizes the line for a delay of max(to - from, 0) samples and clears it. Allocates only when
    // the stored room is too small; call it where the owner prepares, never per block.
    void setDelay (int from, int to);

    int getDelay() const noexcept { return length - 1; }

    // Clears the stored samples, keeping the delay and the position.
    void clear() noexcept
    {
        storage.setNotClear(); // samples are stored through raw pointers, which the buffer never sees
        storage.clear();
    }

    // Stores the pair and replaces it with the pair stored getDelay() calls ago.
    void process (float& left, float& right) noexcept
    {
        leftChannel[position] = left;
        rightChannel[position] = right;

        if (++position == length)
            position = 0;

        left = leftChannel[position];
        right = rightChannel[position];
    }

private:
    juce::AudioBuffer<float> storage;
    float* leftChannel = nullptr;
    float* rightChannel = nullptr;
    int position = 0;
    int length = 1;
};
} // namespace tarvex
