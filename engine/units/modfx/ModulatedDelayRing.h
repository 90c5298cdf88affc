#pragma once

#include "units/dsp/CubicInterpolation.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>

namespace tarvex
{
// The stereo ring of a modulated-delay effect: sized at prepare, read at a fractional delay behind
// the write position with cubic interpolation, written one frame per sample.
class ModulatedDelayRing
{
public:
    // A short ring, so that a unit processed before its prepare reads silence, not null.
    ModulatedDelayRing() { setLength (4); }

    // Allocates; call where the owner prepares.
    void setLength (int numFrames)
    {
        buffer.setSize (2, std::max (numFrames, 4));
        length = buffer.getNumSamples();
        left = buffer.getWritePointer (0);
        right = buffer.getWritePointer (1);
        clear();
    }

    void clear() noexcept
    {
        buffer.setNotClear(); // written through raw pointers, which the buffer never sees
        buffer.clear();
        writeIndex = 0;
    }

    int getLength() const noexcept { return length; }

    // The longest delay a read may ask for; longer (or not-a-number) delays are held at the ends.
    float maxDelay() const noexcept { return (float) (length - 3); }

    float limitDelay (float delay) const noexcept { return delay >= 0.0f ? std::min (delay, maxDelay()) : 0.0f; }

    void read (float delay, float& outLeft, float& outRight) const noexcept
    {
        readCubicDelayStereo (left, right, length, writeIndex, limitDelay (delay), outLeft, outRight);
    }

    float readLeft (float delay) const noexcept { return readCubicDelay (left, length, writeIndex, limitDelay (delay)); }
    float readRight (float delay) const noexcept { return readCubicDelay (right, length, writeIndex, limitDelay (delay)); }

    void write (float inLeft, float inRight) noexcept
    {
        left[writeIndex] = inLeft;
        right[writeIndex] = inRight;
    }

    void add (float inLeft, float inRight) noexcept
    {
        left[writeIndex] += inLeft;
        right[writeIndex] += inRight;
    }

    void advance() noexcept
    {
        if (++writeIndex == length)
            writeIndex = 0;
    }

private:
    juce::AudioBuffer<float> buffer;
    float* left = nullptr;
    float* right = nullptr;
    int length = 0;
    int writeIndex = 0;
};

// The dry/wet law of the modulated-delay effects: both paths at full gain in the middle, each
// fading out towards its own end (W = 0 all dry, W = 1 all wet).
struct DelayEffectMix
{
    explicit DelayEffectMix (float wet) noexcept
        : dryGain (std::min (2.0f - 2.0f * wet, 1.0f)), wetGain (std::min (2.0f * wet, 1.0f))
    {
    }

    float operator() (float dry, float wet) const noexcept { return dryGain * dry + wetGain * wet; }

    const float dryGain, wetGain;
};
} // namespace tarvex
