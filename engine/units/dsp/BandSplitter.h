#pragma once

#include "units/dsp/StereoDoubleLanes.h"
#include "units/dsp/TptSection.h"

namespace tarvex
{
// A zero-latency two-band crossover of the Linkwitz-Riley kind: the low band is two cascaded
// second-order Butterworth low-passes, and the high band is formed so that low + high equals the
// second-order allpass of the first section. allpassStereo gives other bands the same phase.
// Double precision throughout; one sample per call.
class BandSplitter
{
public:
    BandSplitter() = default;

    // Stores the rate, clears the states and sets the cutoff to 0 (g = 0, h = 1).
    void prepare (double newSampleRate) noexcept;

    // g = tan(pi fc / rate), h = 1 / ((g + sqrt 2) g + 1). The owner keeps fc below rate / 2.
    // Owners call it every sample with a smoothed cutoff, which mostly holds still: the tangent is
    // only evaluated when the cutoff changes.
    void setCutoff (double cutoffHz) noexcept
    {
        if (cutoffHz != cutoff)
            updateCoefficients (cutoffHz);
    }

    void reset() noexcept;

    // Inline: the band-split units call these for every sample and crossover.
    void splitStereo (float inL, float inR, float& lowL, float& lowR, float& highL, float& highR) noexcept
    {
        const auto a = tptStep (StereoDoubleLanes::fromFloats (inL, inR), g, damping(), h, first.s1, first.s2);
        const auto b = tptStep (a.lowPass, g, damping(), h, second.s1, second.s2);
        (allpassOf (a) - b.lowPass).toFloats (highL, highR);
        b.lowPass.toFloats (lowL, lowR);
    }

    void allpassStereo (float inL, float inR, float& outL, float& outR) noexcept
    {
        allpassOf (tptStep (StereoDoubleLanes::fromFloats (inL, inR), g, damping(), h, allpass.s1, allpass.s2)).toFloats (outL, outR);
    }

    double getCutoff() const noexcept { return cutoff; }

private:
    // The integrator states of one section, left and right.
    struct SectionState
    {
        StereoDoubleLanes s1 = StereoDoubleLanes::broadcast (0.0), s2 = StereoDoubleLanes::broadcast (0.0);
    };

    static constexpr double butterworthDamping = 1.4142135623730951;

    static StereoDoubleLanes damping() noexcept { return StereoDoubleLanes::broadcast (butterworthDamping); }

    // The second-order allpass of a section's outputs: lp - k bp + hp.
    static StereoDoubleLanes allpassOf (const TptOutputs<StereoDoubleLanes>& section) noexcept
    {
        return section.lowPass - damping() * section.bandPass + section.highPass;
    }

    void updateCoefficients (double cutoffHz) noexcept;

    double sampleRate = 44100.0;
    double cutoff = 0.0;
    // g and h of cutoff at sampleRate, in both lanes.
    StereoDoubleLanes g = StereoDoubleLanes::broadcast (0.0), h = StereoDoubleLanes::broadcast (1.0);
    SectionState first, second, allpass;
};
} // namespace tarvex
