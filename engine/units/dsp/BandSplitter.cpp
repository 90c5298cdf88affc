/*
 * Keeps the sample rate and the per-lane coefficients g and h of the splitter, and fills both
 * stereo lanes from a single cutoff. prepare and reset clear the first, second and allpass filter
 * states.
 */
#include "units/dsp/BandSplitter.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace tarvex
{
void BandSplitter::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    cutoff = 0.0;
    // Until updateCoefficients runs, g = 0 and h = 1 stand in for a zero cutoff.
    g = StereoDoubleLanes::broadcast (0.0);
    h = StereoDoubleLanes::broadcast (1.0);
    reset();
}

void BandSplitter::updateCoefficients (double cutoffHz) noexcept
{
    cutoff = cutoffHz;
    // Example: a cutoff at a quarter of the sample rate gives tan(pi / 4) = 1, so h = 1 / (2 +
    // butterworthDamping).
    const double tangent = std::tan (cutoffHz * juce::MathConstants<double>::pi / sampleRate);
    g = StereoDoubleLanes::broadcast (tangent);
    h = StereoDoubleLanes::broadcast (1.0 / ((tangent + butterworthDamping) * tangent + 1.0));
}

void BandSplitter::reset() noexcept
{
    first = {};
    second = {};
    allpass = {};
}
} // namespace tarvex
