#pragma once

#include "units/dsp/CrossCorrelator.h"

#include <array>
#include <vector>

namespace tarvex
{
// The input history grain engines read from: rings of eight grain lengths a, and an FFT
// cross-correlator of 2a points over them, for a short and a long a reserved up front, so that
// switching between the two on the audio thread allocates nothing.
class GrainHistory
{
public:
    static constexpr int ringGrains = 8; // ring length in grain lengths

    explicit GrainHistory (size_t numRings) : rings (numRings) {}

    // Allocates the rings for the longer length and a correlator for each; call where the owner is
    // prepared.
    void reserve (int shortLength, int longLength);

    // Switches to the short length when given it, else to the long one, and clears the rings.
    void prepare (int grainLength) noexcept;

    int getGrainLength() const noexcept { return grainLength; }
    int getRingLength() const noexcept { return ringLength; } // 0 until prepared
    CrossCorrelator& getCorrelator() noexcept { return *correlator; }
    float* getRing (size_t index) noexcept { return rings[index].data(); }

private:
    std::array<CrossCorrelator, 2> correlators; // short, long
    std::array<int, 2> reservedLengths {};
    CrossCorrelator* correlator = nullptr;

    std::vector<std::vector<float>> rings;
    int ringLength = 0, grainLength = 0;
};
} // namespace tarvex
