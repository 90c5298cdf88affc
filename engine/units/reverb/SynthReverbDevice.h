#pragma once

#include "datamodel/CommittedValue.h"
#include "runtime/SynthDeviceBase.h"
#include "units/modtargets/SynthLinearModTarget.h"

#include <array>
#include <vector>

namespace tarvex
{
class DataModelReverbDevice;

// "Basic Verb": per channel eight damped feedback combs in parallel into four all-passes in series,
// the right channel's tunings 23 samples longer, mixed by width. Every comb read is swept by a slow
// triangle LFO (the two channels in opposite directions) and read with cubic interpolation; the
// tunings scale with the sample rate and "mscale".
class SynthReverbDevice final : public SynthDeviceBase
{
public:
    static constexpr int combsPerChannel = 8;
    static constexpr int allPassesPerChannel = 4;
    static constexpr int combLength = 65536; // a power of two: the write index wraps by mask
    static constexpr int rightChannelSpread = 23;

    explicit SynthReverbDevice (DataModelReverbDevice& device);

    void prepare (double engineRate) override;
    void resetState() override;
    void update() override;
    void process() override;

    // Comb delays in samples before "mscale", and all-pass lengths; channel 0 left, 1 right.
    float getBaseCombDelay (int channel, int comb) const noexcept { return channels[(size_t) channel].combs[(size_t) comb].baseDelay; }
    int getAllPassLength (int channel, int stage) const noexcept { return (int) channels[(size_t) channel].allPasses[(size_t) stage].ring.size(); }

    // The per-sample read delay of a comb, after scaling and modulation, as last used.
    float getReadDelay (int channel, int comb) const noexcept { return channels[(size_t) channel].combs[(size_t) comb].readDelay; }
    float getModulationDepth() const noexcept { return modulationDepth; }
    float getLfoPhaseIncrement (int channel, int comb) const noexcept;

    // The comb damping w = (0.4 d)^(44100 / rate) and feedback 0.28 s + 0.7.
    static float dampingCoefficient (float damping, float rate) noexcept;
    static float combFeedback (float size) noexcept { return 0.28f * size + 0.7f; }

    SynthGenericModTarget size, damping, width, dryWet;

private:
    struct Comb
    {
        std::vector<float> ring = std::vector<float> (combLength, 0.0f);
        float store = 0.0f;
        float baseDelay = 0.0f, scaledDelay = 0.0f, readDelay = 0.0f;
        float lfoPhase = 0.0f;
        float lfoRate = 0.0f;
    };

    struct AllPass
    {
        std::vector<float> ring;
        int index = 0;
    };

    struct Channel
    {
        std::array<Comb, combsPerChannel> combs;
        std::array<AllPass, allPassesPerChannel> allPasses;
    };

    float runChannel (Channel&, float input, float feedback, float lfoDirection) noexcept;

    std::array<Channel, 2> channels;
    int writeIndex = 0;

    ParameterSmoother sizeSmoother, dampingSmoother, widthSmoother, wetSmoother;

    float lfoIncrementFactor = 0.0f, modulationDepth = 0.0f;
    float damping0 = -1.0f, dampingW = 0.0f; // the last damping and its coefficient
    float rate = 44100.0f;

    const CommittedValue<bool>& on;
    const CommittedValue<float>& delayScale;
    const CommittedValue<float>& modulation;
};
} // namespace tarvex
