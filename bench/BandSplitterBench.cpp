#include "units/dsp/BandSplitter.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

namespace
{
// The three-band minimum-phase tree of the mode documents' band split, without the unit around
// it: split at the low crossover, split the rest at the high one, align the low band with the
// high crossover's allpass. Nanoseconds per stereo sample over a block of stereo noise.
void BM_BandSplitterThreeBandTree (benchmark::State& state)
{
    tarvex::BandSplitter lowSplit, highSplit;
    lowSplit.prepare (48000.0);
    highSplit.prepare (48000.0);
    lowSplit.setCutoff (120.0);
    highSplit.setCutoff (2500.0);

    std::array<float, 512> left, right;
    std::uint32_t seed = 1;
    for (size_t i = 0; i < left.size(); ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        left[i] = static_cast<float> (seed >> 8) / 8388608.0f - 1.0f;
        right[i] = -0.5f * left[i];
    }

    std::array<float, 6> bands {};

    for (auto _ : state)
    {
        for (size_t i = 0; i < left.size(); ++i)
        {
            float lowL, lowR, upperL, upperR;
            lowSplit.splitStereo (left[i], right[i], lowL, lowR, upperL, upperR);
            highSplit.splitStereo (upperL, upperR, bands[2], bands[3], bands[4], bands[5]);
            highSplit.allpassStereo (lowL, lowR, bands[0], bands[1]);
            benchmark::DoNotOptimize (bands);
        }
    }

    state.SetItemsProcessed (state.iterations() * static_cast<int64_t> (left.size()));
}
} // namespace

BENCHMARK (BM_BandSplitterThreeBandTree);
