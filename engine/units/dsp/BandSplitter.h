#pragma once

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

    void splitStereo (float inL, float inR, float& lowL, float& lowR, float& highL, float& highR) noexcept;
    void allpassStereo (float inL, float inR, float& outL, float& outR) noexcept;

    double getCutoff() const noexcept { return cutoff; }

private:
    struct SectionState
    {
        double s1 = 0.0, s2 = 0.0;
    };

    struct ChannelState
    {
        SectionState first, second;
    };

    void updateCoefficients (double cutoffHz) noexcept;
    float splitChannel (float in, ChannelState& state, float& high) const noexcept;

    double sampleRate = 44100.0;
    double cutoff = 0.0;
    double g = 0.0, h = 1.0; // always those of cutoff at sampleRate
    ChannelState left, right;
    SectionState allpassLeft, allpassRight;
};
} // namespace tarvex
