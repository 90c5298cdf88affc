#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace tarvex
{
// The peak limiter at the engine output: instant attack, a half-second hold and a slow release
// (time constant 1/pi s). With exponent 0 the gain is threshold / peak, so the output never
// exceeds the threshold; a peak holds the gain for half a second before it recovers.
class OutputLimiter
{
public:
    // On a change of the host sample rate: instant attack, the release and hold for the rate,
    // threshold 1; a limiter that was off starts from silence. Leaves it enabled.
    void prepare (double newSampleRate) noexcept;

    // Per block, from the document's limiter level: above 0.001 limits at that linear level,
    // otherwise switches the limiter off.
    void setThreshold (float limiterLevel) noexcept;

    // Limits channels 0 and 1 (channel 0 alone in a mono buffer) by their common peak.
    void processBlock (juce::AudioBuffer<float>& buffer) noexcept;

    // Forgets the envelope and the held peak.
    void reset() noexcept;

    // Whether any sample of the last block was turned down.
    bool isLimiting() const noexcept { return limiting; }
    bool isEnabled() const noexcept { return enabled; }

    double getSampleRate() const noexcept { return sampleRate; }
    int getHoldLength() const noexcept { return holdLength; }
    float getReleaseCoefficient() const noexcept { return releaseCoefficient; }
    float getThreshold() const noexcept { return threshold; }

private:
    float gainFor (float heldPeak) const noexcept;

    double sampleRate = 0.0;
    double releaseBase = 0.0;
    float envelope = 0.0f;
    float hold = 0.0f;
    float attackCoefficient = 0.0f;
    float releaseCoefficient = 0.0f;
    int holdCounter = 0;
    int holdLength = 0;
    float threshold = 1.0f;
    float inverseThreshold = 1.0f;
    float exponent = 0.0f;
    bool limiting = false;
    bool enabled = false;
};
} // namespace tarvex
