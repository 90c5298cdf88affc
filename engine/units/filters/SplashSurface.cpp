/*
 * Advances the surface one step at a time. The excited point is pinned to the excitation and made
 * the only nonzero rest target. Each point's velocity then takes a spring pull towards its target
 * and loses a damped share of itself. Eight passes follow, moving height differences between
 * neighbours into both velocities and heights. Frequencies map onto points on a log scale.
 */
#include "SplashSurface.h"

#include <algorithm>

#include <cmath>

namespace tarvex
{
int SplashSurface::pointForFrequency (float hz) noexcept
{
    // For 1000 Hz: x = (3 - 1) / 3.3434 = 0.598, so 64 x - 1 = 37.3 and the point is 37. For 10 Hz
    // the point is -1, which becomes 0; for 22050 Hz it is 63.
    const float x = (std::log10 (hz) - 1.0f) / logRange;
    const float point = std::nearbyint (64.0f * x - 1.0f); // ties to even
    return point >= 0.0f ? (int) std::min (point, (float) (count - 1)) : 0; // also for not a number
}

void SplashSurface::reset() noexcept
{
    height.fill (0.0f);
    restTarget.fill (0.0f);
    velocity.fill (0.0f);
}

void SplashSurface::step (const Settings& settings) noexcept
{
    const auto k = (size_t) settings.excitedPoint;
    // The whole target array is cleared each step, so a point excited in an earlier step springs
    // back towards 0.
    restTarget.fill (0.0f);
    restTarget[k] = settings.excitation;
    height[k] = settings.excitation;

    const float a = settings.tension * 0.025f;
    const float b = settings.damping * 0.025f;
    const float c = settings.spread * 0.25f + 0.0025f;

    for (size_t i = 0; i < (size_t) count; ++i)
    {
        velocity[i] += (restTarget[i] - height[i]) * a - velocity[i] * b;
        height[i] += velocity[i];
    }

    constexpr size_t last = count - 1;

    // In each pass the fluxes are taken from heights that stay fixed until the second loop, so the
    // result does not depend on the order in which the points are visited.
    for (int pass = 0; pass < 8; ++pass)
    {
        for (size_t i = 0; i < (size_t) count; ++i)
        {
            if (i > 0)
            {
                leftFlux[i] = (height[i] - height[i - 1]) * c;
                velocity[i - 1] += leftFlux[i];
            }

            if (i < last)
            {
                rightFlux[i] = (height[i] - height[i + 1]) * c;
                velocity[i + 1] += rightFlux[i];
            }
        }

        for (size_t i = 0; i < (size_t) count; ++i)
        {
            if (i > 0)
                height[i - 1] += leftFlux[i];

            if (i < last)
                height[i + 1] += rightFlux[i];
        }
    }
}
} // namespace tarvex
