#pragma once

#include <algorithm>

namespace tarvex
{
// The delays' dry/wet law: at a wet amount of 0.5 both signals pass at full level, above it the
// dry signal fades, below it the wet one.
struct CrossfadeMix
{
    explicit CrossfadeMix (float wetAmount) noexcept
        : dry (std::min (2.0f - 2.0f * wetAmount, 1.0f)),
          wet (std::min (2.0f * wetAmount, 1.0f))
    {
    }

    float operator() (float drySample, float wetSample) const noexcept { return dry * drySample + wet * wetSample; }

    const float dry, wet;
};

// A delay time in samples that a read of a ring of `length` samples can take: not a number or
// below 0 reads at 0, and the read stays inside the ring.
inline float limitRingDelay (float delaySamples, int length) noexcept
{
    return delaySamples >= 0.0f ? std::min (delaySamples, static_cast<float> (length - 3)) : 0.0f;
}
} // namespace tarvex
