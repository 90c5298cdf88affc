#pragma once

#include <cmath>

namespace tarvex
{
constexpr double defaultTempoBpm = 120.0;

// The tempo to derive durations and rates from: a host that reports 0, a negative or a non-finite
// tempo (stopped, or not reporting one) gets the default rather than infinite or negative times.
inline double usableTempo (double bpm) noexcept
{
    return std::isfinite (bpm) && bpm > 0.0 ? bpm : defaultTempoBpm;
}
} // namespace tarvex
