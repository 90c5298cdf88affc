#pragma once

namespace tarvex
{
// Rational stand-ins for tanh and exp, cheap enough for per-sample feedback paths and exact enough
// where they are used (small arguments for exp, saturation of a few units for tanh).
namespace pade
{
    // The [7/6] continued-fraction approximant of tanh: slope 1 at 0, within 2e-4 of tanh up to
    // |y| = 3. It is not bounded: far out it grows as y / 28, so a feedback loop through it keeps
    // a loop gain below 1 for any level.
    inline float tanh (float y) noexcept
    {
        const float y2 = y * y;
        return y * (135135.0f + y2 * (17325.0f + y2 * (378.0f + y2)))
             / (135135.0f + y2 * (62370.0f + y2 * (3150.0f + 28.0f * y2)));
    }

    // The [4/4] approximant of exp, exact to float precision for |x| below about 0.5.
    inline float exp (float x) noexcept
    {
        return ((((x + 20.0f) * x + 180.0f) * x + 840.0f) * x + 1680.0f)
             / ((((x - 20.0f) * x + 180.0f) * x - 840.0f) * x + 1680.0f);
    }
} // namespace pade
} // namespace tarvex
