#pragma once

#include "runtime/SanitisedInput.h"

#include <algorithm>
#include <cmath>

namespace tarvex
{
// The detector's input sample: the mean of its port's two channels, sanitised as the engine takes
// its input, so that no NaN, infinity or overflow reaches the detector's state.
inline float detectorInput (float left, float right) noexcept
{
    return sanitiseInputSample ((left + right) * 0.5f);
}

// 10^(dB / 20), or 0 at or below -100 dB, where the dynamics units treat a gain as silence.
inline float dynamicsGainFromDb (float db) noexcept
{
    return db > -100.0f ? std::pow (10.0f, db / 20.0f) : 0.0f;
}

// 20 log10(level), at least -100 dB; a level of 0 gives -100.
inline float dynamicsLevelToDb (float level) noexcept
{
    return level > 0.0f ? std::max (20.0f * std::log10 (level), -100.0f) : -100.0f;
}
} // namespace tarvex
