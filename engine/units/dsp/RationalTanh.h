#pragma once

namespace tarvex
{
// The [7/6] continued-fraction approximant of tanh, for saturating per-sample feedback paths:
// slope 1 at 0 and within 2e-4 of tanh up to |x| = 3. It is not bounded (far out it grows as
// x / 28), so a feedback loop through it keeps a loop gain below 1 for any level.
inline float rationalTanh (float x) noexcept
{
    const float x2 = x * x;
    return x * (135135.0f + x2 * (17325.0f + x2 * (378.0f + x2)))
         / (135135.0f + x2 * (62370.0f + x2 * (3150.0f + 28.0f * x2)));
}
} // namespace tarvex
