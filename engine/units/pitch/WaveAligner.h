#pragma once

#include "GrainHistory.h"

#include <array>

namespace tarvex
{
// Replays input 1 through Hann grains of 2a samples started every a samples, each shifted by the
// lag at which input 1 best matches the reference over the last a samples (an FFT
// cross-correlation of 2a points). The result is input 1 lined up with the reference, both
// a samples late. Without a correlation peak the lag decays towards 0 by 0.95 per grain.
class WaveAligner
{
public:
    // Allocates rings and correlators for both grain lengths; call where the owner is prepared.
    void reserve (int shortGrainLength, int longGrainLength);

    // Switches to one of the reserved grain lengths and clears everything; allocates nothing.
    void prepare (int grainLength) noexcept;

    void process (float in1L, float in1R, float in2L, float in2R, float& outL, float& outR) noexcept;

    int getGrainLength() const noexcept { return history.getGrainLength(); }
    float getLastLag() const noexcept { return lastLag; }

    static constexpr int numGrains = 8;
    static constexpr float lagDecay = 0.95f;

private:
    struct Grain
    {
        float start = 0.0f;
        int position = 0, length = 0;
    };

    void startGrain() noexcept;
    int wrap (int index) const noexcept;

    enum Ring : size_t
    {
        mono1Ring,
        mono2Ring,
        leftRing,
        rightRing,
        numRings
    };

    GrainHistory history { numRings };
    int writeIndex = 0;
    float interval = 0.0f, lastLag = 0.0f, countdown = 0.0f;
    std::array<Grain, numGrains> grains {};
};
} // namespace tarvex
