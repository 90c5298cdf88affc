#include "units/dsp/BandSplitter.h"

#include "units/dsp/TptSection.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace tarvex
{
namespace
{
constexpr double butterworthDamping = 1.4142135623730951;
}

void BandSplitter::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    cutoff = 0.0;
    g = 0.0;
    h = 1.0;
    reset();
}

void BandSplitter::updateCoefficients (double cutoffHz) noexcept
{
    cutoff = cutoffHz;
    g = std::tan (cutoffHz * juce::MathConstants<double>::pi / sampleRate);
    h = 1.0 / ((g + butterworthDamping) * g + 1.0);
}

void BandSplitter::reset() noexcept
{
    left = {};
    right = {};
    allpassLeft = {};
    allpassRight = {};
}

float BandSplitter::splitChannel (float in, ChannelState& state, float& high) const noexcept
{
    const auto first = tptStep<double> (in, g, butterworthDamping, h, state.first.s1, state.first.s2);
    const auto second = tptStep<double> (first.lowPass, g, butterworthDamping, h, state.second.s1, state.second.s2);
    const double allpass = first.lowPass - butterworthDamping * first.bandPass + first.highPass;
    high = static_cast<float> (allpass - second.lowPass);
    return static_cast<float> (second.lowPass);
}

void BandSplitter::splitStereo (float inL, float inR, float& lowL, float& lowR, float& highL, float& highR) noexcept
{
    lowL = splitChannel (inL, left, highL);
    lowR = splitChannel (inR, right, highR);
}

void BandSplitter::allpassStereo (float inL, float inR, float& outL, float& outR) noexcept
{
    const auto l = tptStep<double> (inL, g, butterworthDamping, h, allpassLeft.s1, allpassLeft.s2);
    const auto r = tptStep<double> (inR, g, butterworthDamping, h, allpassRight.s1, allpassRight.s2);
    outL = static_cast<float> (l.lowPass - butterworthDamping * l.bandPass + l.highPass);
    outR = static_cast<float> (r.lowPass - butterworthDamping * r.bandPass + r.highPass);
}
} // namespace tarvex
