/*
 * Tracks the louder of the two channels with an envelope whose attack coefficient is 0, so it
 * jumps to any louder sample at once. After each new maximum the held peak stays fixed for
 * holdLength samples, then decays toward the envelope at the release coefficient. gainFor turns
 * the held peak into the gain for both channels. setThreshold sets the level each block and can
 * switch limiting off; state is cleared only when a limiter that was off turns on.
 */
#include "OutputLimiter.h"

#include <cmath>

namespace tarvex
{
namespace
{
    constexpr double twoPiTimesThousand = 6283.185307179586;
    constexpr float lowestThreshold = 0.001f;
} // namespace

void OutputLimiter::prepare (double newSampleRate) noexcept
{
    jassert (newSampleRate > 0.0);
    sampleRate = newSampleRate;
    attackCoefficient = 0.0f;
    releaseBase = -twoPiTimesThousand / newSampleRate;
    releaseCoefficient = static_cast<float> (std::exp (releaseBase * 0.0005)); // exp (-pi / rate)
    // At 48000 Hz the hold is 24000 samples.
    holdLength = static_cast<int> (std::nearbyint (0.5 * newSampleRate));

    if (! enabled)
        reset();

    enabled = true;
    threshold = 1.0f;
    inverseThreshold = 1.0f;
    exponent = 0.0f;
}

void OutputLimiter::setThreshold (float limiterLevel) noexcept
{
    // The negated test also switches the limiter off for a NaN level.
    if (! (limiterLevel > lowestThreshold))
    {
        enabled = false;
        return;
    }

    if (! enabled)
        reset();

    exponent = 0.0f;
    threshold = limiterLevel;
    inverseThreshold = 1.0f / limiterLevel;
    enabled = true;
}

void OutputLimiter::reset() noexcept
{
    envelope = 0.0f;
    hold = 0.0f;
}

float OutputLimiter::gainFor (float heldPeak) const noexcept
{
    if (heldPeak < threshold)
        return 1.0f;

    const float overshoot = heldPeak * inverseThreshold;
    // Exponent 0 gives threshold / peak: threshold 0.5 and held peak 1 make the overshoot 2 and
    // the gain 0.5.
    return exponent == 0.0f ? 1.0f / overshoot : std::pow (overshoot, exponent - 1.0f);
}

void OutputLimiter::processBlock (juce::AudioBuffer<float>& buffer) noexcept
{
    limiting = false;

    if (! enabled || buffer.getNumChannels() == 0)
        return;

    float* left = buffer.getWritePointer (0);
    float* right = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : nullptr;

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const float x = right != nullptr ? std::max (std::abs (left[i]), std::abs (right[i])) : std::abs (left[i]);

        // k = 0 on a rising input sets envelope to x exactly.
        const float k = x > envelope ? attackCoefficient : releaseCoefficient;
        envelope = (envelope - x) * k + x;

        if (envelope >= hold)
        {
            holdCounter = holdLength;
            hold = std::max (hold, envelope);
        }
        else if (holdCounter > 0)
        {
            --holdCounter; // stops at 0: a count kept going down would overflow in a long session
        }
        else
        {
            // Once the hold time runs out, the held peak decays toward the envelope with the
            // release coefficient.
            hold = (hold - envelope) * releaseCoefficient + envelope;
        }

        const float gain = gainFor (hold);
        limiting = limiting || gain < 1.0f;
        left[i] *= gain;

        if (right != nullptr)
            right[i] *= gain;
    }
}
} // namespace tarvex
