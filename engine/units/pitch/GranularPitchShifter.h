#pragma once

#include "GrainHistory.h"

#include <array>

namespace tarvex
{
// A synchronous overlap-add transposer: Hann grains of 2a / k samples, started every a / k
// samples, read the input at speed k. Each new grain starts where the input best continues the
// previous grain (a positive-only FFT cross-correlation), so periodic material joins in phase.
// At k = 1 the output is the input delayed by exactly a samples.
//
// Both grain lengths a are allocated at reserve, so prepare may switch on the audio thread.
class GranularPitchShifter
{
public:
    void reserve (int shortLength, int longLength);

    // Switches to one of the reserved lengths and clears the history.
    void prepare (int grainLength) noexcept;

    void process (float inL, float inR, float ratio, float& outL, float& outR) noexcept;

    int getGrainLength() const noexcept { return history.getGrainLength(); }

    static constexpr int numGrains = 8;

private:
    struct Grain
    {
        int readIndex = 0;
        float position = 0.0f, length = 0.0f, readOffset = 0.0f, increment = 0.0f;
    };

    void startGrain (float ratio) noexcept;

    enum Ring : size_t
    {
        leftRing,
        rightRing,
        monoRing,
        numRings
    };

    GrainHistory history { numRings };
    int writeIndex = 0;
    float lastStart = 0.0f, countdown = -1.0f;
    std::array<Grain, numGrains> grains {};
};
} // namespace tarvex
