#include "units/dsp/LinearPhaseBandSplitter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace
{
constexpr double sampleRate = 192000.0;
constexpr int blockSize = 4096;

struct SplitRig
{
    explicit SplitRig (int numBands)
        : splitter (numBands), bandsL (static_cast<size_t> (numBands)), bandsR (static_cast<size_t> (numBands))
    {
        splitter.prepare (sampleRate, blockSize);
        for (int i = 0; i < numBands - 1; ++i)
            crossovers.push_back (200.0f * static_cast<float> (i + 1) * static_cast<float> (i + 1));
    }

    void step()
    {
        x = x * 0.999f + 0.001f * static_cast<float> ((counter++ * 7919) % 101) - 0.05f;
        splitter.process (x, -x, bandsL.data(), bandsR.data(), crossovers.data());
    }

    tarvex::LinearPhaseBandSplitter splitter;
    std::vector<float> bandsL, bandsR, crossovers;
    float x = 0.0f;
    int counter = 0;
};

// The single call that runs the backward passes (every N/2 samples) is what decides the worst
// audio block, not the mean: time only that call, and report the worst one seen.
void BM_LinearPhaseSplitBackwardPassCall (benchmark::State& state)
{
    SplitRig rig (static_cast<int> (state.range (0)));
    double worst = 0.0;

    for (auto _ : state)
    {
        for (int i = 0; i < blockSize / 2 - 1; ++i)
            rig.step();

        const auto start = std::chrono::steady_clock::now();
        rig.step();
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;

        state.SetIterationTime (elapsed.count());
        worst = std::max (worst, elapsed.count());
        benchmark::DoNotOptimize (rig.bandsL.data());
    }

    state.counters["worst_ns"] = worst * 1e9;
}

// The mean cost per sample, backward passes included.
void BM_LinearPhaseSplitPerSample (benchmark::State& state)
{
    SplitRig rig (static_cast<int> (state.range (0)));
    for (auto _ : state)
    {
        rig.step();
        benchmark::DoNotOptimize (rig.bandsL.data());
    }
}
} // namespace

BENCHMARK (BM_LinearPhaseSplitBackwardPassCall)->Arg (2)->Arg (3)->UseManualTime();
BENCHMARK (BM_LinearPhaseSplitPerSample)->Arg (2)->Arg (3);
