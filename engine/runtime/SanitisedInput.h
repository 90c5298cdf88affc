#pragma once

#include <cmath>
#include <limits>

namespace tarvex
{
// Hosts do send NaN, infinities and absurd levels; once inside, they would stay in the state of
// every follower, detector and filter that hears them. The engine takes its input in as this, and
// the detectors take theirs in the same way, so that nothing reaching them from elsewhere in the
// graph can park a non-finite value in their state either.

// The most the engine takes in: 60 dB above full scale.
inline constexpr float inputSampleLimit = 1000.0f;

// A NaN or an infinity becomes 0, anything else is held within +-limit (a sum of two channels
// passes twice the limit). A finite sample within the limit comes back unchanged, bit for bit
// (the sign of a zero included), after one comparison: the detectors take every sample they hear
// through this.
inline float sanitiseInputSample (float x, float limit = inputSampleLimit) noexcept
{
    const float magnitude = std::abs (x);

    if (magnitude <= limit) [[likely]]
        return x;

    // A NaN fails this comparison too.
    return magnitude <= std::numeric_limits<float>::max() ? std::copysign (limit, x) : 0.0f;
}

// The sum of a stereo pair, as the followers detect it, sanitised: held within twice the limit.
inline float sanitisedStereoSum (float left, float right) noexcept
{
    return sanitiseInputSample (left + right, 2.0f * inputSampleLimit);
}

// The same for a run of samples, in place; written so that the compiler vectorises it.
inline void sanitiseInputSamples (float* samples, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        samples[i] = sanitiseInputSample (samples[i]);
}
} // namespace tarvex
