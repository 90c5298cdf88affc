#pragma once

#include <cmath>

namespace tarvex
{
// The one-pole coefficient of a time constant (to 36.8 %, -ln 0.368 = 0.99967...) at a rate:
// exp(-0.99967 / (seconds x rate)). A time or rate of 0 or less gives 0, an instant change,
// rather than a division by zero.
inline float timeConstantCoefficient (double seconds, double rate) noexcept
{
    if (! (seconds > 0.0) || ! (rate > 0.0))
        return 0.0f;

    return static_cast<float> (std::exp (-0.9996723408132061 / (seconds * rate)));
}
} // namespace tarvex
