#pragma once

#include "runtime/SanitisedInput.h"
#include "units/dsp/HilbertTransformer.h"

#include <algorithm>
#include <cmath>

namespace tarvex
{
// The level detector of the compressor and the gate: the largest magnitude of the sample and its
// Hilbert pair, which follows the peak of a tone without the ripple of a plain rectifier.
class AnalyticPeakDetector
{
public:
    float process (float x) noexcept
    {
        float a = 0.0f, b = 0.0f;
        hilbert.processSample (x, a, b);
        return std::max ({ std::abs (a), std::abs (x), std::abs (b) });
    }

    void reset() noexcept { hilbert.reset(); }

private:
    HilbertTransformer hilbert;
};

// The detector's input sample: the mean of its port's two channels, sanitised as the engine takes
// its input, so that no NaN, infinity or overflow reaches the detector's state.
inline float detectorInput (float left, float right) noexcept
{
    return sanitiseInputSample ((left + right) * 0.5f);
}

// The one-pole coefficient of a dynamics time constant (to 36.8 %, -ln 0.368 = 0.99967...): a time
// of 0 or less gives 0, an instant change, rather than a division by zero.
inline float dynamicsTimeCoefficient (double seconds, double rate) noexcept
{
    if (! (seconds > 0.0) || ! (rate > 0.0))
        return 0.0f;

    return static_cast<float> (std::exp (-0.9996723408132061 / (seconds * rate)));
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
