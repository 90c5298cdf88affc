#pragma once

#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

namespace quorvane::test
{
// What a burst of damaged input may hold: NaN, both infinities and an absurd level.
inline constexpr float damagedSampleValues[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                               -std::numeric_limits<float>::infinity(), 1.0e30f };

// A render with a burst of damage against the same render without it.
struct DamagedRender
{
    int nonFinite = 0;      // samples of the damaged render that are NaN or infinite
    int lastDifferent = -1; // the last sample that differs by more than the tolerance, -1 for none

    DamagedRender (const std::vector<float>& damaged, const std::vector<float>& clean, float tolerance)
    {
        for (size_t n = 0; n < damaged.size() && n < clean.size(); ++n)
        {
            nonFinite += std::isfinite (damaged[n]) ? 0 : 1;
            if (std::abs (damaged[n] - clean[n]) > tolerance)
                lastDifferent = (int) n;
        }
    }

    // Seconds from the end of the burst until the damaged render is back within the tolerance.
    double recoverySeconds (int burstEnd, double rate) const { return (lastDifferent + 1 - burstEnd) / rate; }
};
} // namespace quorvane::test
