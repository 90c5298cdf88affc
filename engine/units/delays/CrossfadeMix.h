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
} // namespace tarvex
