#pragma once

#include <array>

namespace tarvex
{
// A one-dimensional water surface of 64 points: one point is pinned to an excitation height,
// springs pull every point towards its rest target, the motion is damped, and neighbouring points
// pull each other in eight coupling passes per step.
struct SplashSurface
{
    static constexpr int count = 64;
    using Points = std::array<float, count>;

    struct Settings
    {
        int excitedPoint;  // 0 .. count - 1
        float excitation;  // the pinned height
        float tension;     // 0..1
        float damping;     // 0..1
        float spread;      // 0..1
    };

    // The point a frequency excites: round(64 x - 1) for x = (log10 f - 1) / logRange, kept on the
    // surface.
    static int pointForFrequency (float hz) noexcept;

    void step (const Settings& settings) noexcept;
    void reset() noexcept;

    // log10(22050) - 1: the surface spans 10 Hz to 22050 Hz on a log scale.
    static constexpr float logRange = 3.3434086f;

    Points height {}; // dB
    Points restTarget {};
    Points velocity {};
    Points leftFlux {};
    Points rightFlux {};
};
} // namespace tarvex
