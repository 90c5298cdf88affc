#pragma once

#include "RingDelayLimit.h"
#include "units/dsp/CubicInterpolation.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace tarvex
{
// The stereo line of the tape-style delays: written with the input, read with a cubic read at a
// fractional delay, and fed back into the slot just written, in "Normal" (two independent lines) or
// "Ping Pong" mode (the mono sum enters the left line, and each left repeat moves to the right).
class TapeDelayLine
{
public:
    // Allocates only when the length changes: call where the owner prepares.
    void setLength (int numSamples);
    int getLength() const noexcept { return length; }

    void clear() noexcept;

    // Block rate: a change of the stereo mode clears the line.
    void followStereoMode (int stereoMode) noexcept;
    bool isPingPong() const noexcept { return pingPong; }

    void write (float left, float right) noexcept
    {
        if (pingPong)
        {
            leftLine[writeIndex] = (left + right) * 0.5f;
        }
        else
        {
            leftLine[writeIndex] = left;
            rightLine[writeIndex] = right;
        }
    }

    // Reads `delaySamples` behind the slot just written; the delay is held inside the line.
    void read (float delaySamples, float& left, float& right) const noexcept
    {
        readCubicDelayStereo (leftLine, rightLine, length, writeIndex, limitRingDelay (delaySamples, length), left, right);
    }

    // Feeds the processed repeat (left, right) back into the slot just written, scaled by the
    // feedback and shaped by the saturator; in ping-pong mode the left repeat moves to the right
    // line as it is.
    template <typename Saturator>
    void feedBack (float left, float right, float feedback, Saturator saturate) noexcept
    {
        if (pingPong)
        {
            rightLine[writeIndex] = left;
            leftLine[writeIndex] += saturate (right * feedback);
        }
        else
        {
            leftLine[writeIndex] += saturate (left * feedback);
            rightLine[writeIndex] += saturate (right * feedback);
        }
    }

    void advance() noexcept
    {
        if (++writeIndex >= length)
            writeIndex = 0;
    }

private:
    juce::AudioBuffer<float> storage;
    float* leftLine = nullptr;
    float* rightLine = nullptr;
    int length = 0;
    int writeIndex = 0;
    int lastStereoMode = 0;
    bool pingPong = false;
};
} // namespace tarvex
