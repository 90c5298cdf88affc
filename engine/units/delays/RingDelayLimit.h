#pragma once

#include <algorithm>

namespace tarvex
{
// A delay time in samples that a read of a ring of `length` samples can take: not a number or
// below 0 reads at 0, and the read stays inside the ring.
inline float limitRingDelay (float delaySamples, int length) noexcept
{
    return delaySamples >= 0.0f ? std::min (delaySamples, static_cast<float> (length - 3)) : 0.0f;
}
} // namespace tarvex
