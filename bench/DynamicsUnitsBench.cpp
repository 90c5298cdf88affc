/*
 * Times the compressors, gates and tamers on the shared unit rig at 48 and 192 kHz. Every case
 * gets a mean-per-sample benchmark, and the tamers also get a worst-block benchmark with manual
 * timing. Both find how many rig blocks make one tamer hop from the tamer's FFT size, so each
 * iteration covers a whole number of hops.
 */
#include "UnitBenchRig.h"

#include "catalogue/dynamics/DataModelCompressorDevice.h"
#include "units/dynamics/SynthTameDevice.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace
{
using namespace tarvex;
using namespace tarvex::bench;

// The blocks that make one hop of a tamer's frames; 1 for the other units.
int blocksPerHop (const SynthUnitBase& unit)
{
    // Only a SynthTameDevice passes the cast; for every other unit it yields null. With 64-sample
    // blocks, an FFT size of 2048 gives 2048 / 4 / 64 = 8 blocks. Sizes below 256 divide down to
    // 0, which max lifts to 1.
    if (const auto* tame = dynamic_cast<const SynthTameDevice*> (&unit))
        return std::max (1, tame->getFftSize() / 4 / blockSize);

    return 1;
}

// Time per block, averaged over whole hops for the tamers (the iteration runs as many blocks as
// make a whole number of hops); the counter reads as time per sample frame.
void dynamicsPerSample (benchmark::State& state, int typeId, double rate, UnitRig::Configure configure)
{
    // Flushes denormals for the benchmark's scope, so decaying state cannot slow the blocks.
    const juce::ScopedNoDenormals noDenormals;
    UnitRig rig (typeId, rate, Mode::steady, configure);
    const int blocksPerIteration = blocksPerHop (*rig.unit);

    for (auto _ : state)
    {
        for (int b = 0; b < blocksPerIteration; ++b)
            rig.block();

        benchmark::DoNotOptimize (rig.unit->outputLeft.data());
    }

    // The value is the number of samples one iteration processes. The invariant-rate flag
    // multiplies it by the iterations and divides by the time, and the invert flag turns that rate
    // into seconds per sample.
    state.counters["per_sample"] = benchmark::Counter ((double) (blockSize * blocksPerIteration),
                                                       benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The tamers' worst block: the slowest 64-sample block of each hop, where the frames run.
void tameWorstBlock (benchmark::State& state, int typeId, double rate)
{
    const juce::ScopedNoDenormals noDenormals;
    UnitRig rig (typeId, rate, Mode::steady);
    const int blocks = blocksPerHop (*rig.unit);

    for (auto _ : state)
    {
        double worst = 0.0;
        for (int b = 0; b < blocks; ++b)
        {
            const auto start = std::chrono::steady_clock::now();
            rig.block();
            worst = std::max (worst, std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
        }

        // Only the hop's slowest block becomes the iteration's time. The UseManualTime on its
        // registration is what makes this the reported value.
        state.SetIterationTime (worst);
    }

    // Counts one block rather than the whole hop, so the counter reads as the worst block's time
    // per sample.
    state.counters["per_sample"] = benchmark::Counter ((double) blockSize, benchmark::Counter::kIsIterationInvariantRate
                                                                               | benchmark::Counter::kInvert);
}

const bool registered = []
{
    const auto detector = [] (int mode) { return with<DataModelCompressorDevice> ([mode] (auto& d) { d.getDetectorMode().committedValue = mode; }); };

    struct Case
    {
        const char* name;
        int typeId;
        UnitRig::Configure configure;
    };

    const Case cases[] {
        { "Comp/standard", 9000, detector (0) }, { "Comp/alternative", 9000, detector (1) }, { "CompSC", 9001, {} },
        { "Gate", 9010, {} },                    { "GateSC", 9011, {} },                      { "Tame", 4070, {} },
        { "TameSC", 4075, {} },
    };

    for (const auto& c : cases)
        for (const double rate : { 48000.0, 192000.0 })
            benchmark::RegisterBenchmark ((juce::String (c.name) + "/" + juce::String ((int) rate / 1000) + "k").toRawUTF8(),
                                          dynamicsPerSample, c.typeId, rate, c.configure);

    for (const auto& [name, typeId] : { std::pair { "Tame/worstBlock", 4070 }, std::pair { "TameSC/worstBlock", 4075 } })
        for (const double rate : { 48000.0, 192000.0 })
            benchmark::RegisterBenchmark ((juce::String (name) + "/" + juce::String ((int) rate / 1000) + "k").toRawUTF8(),
                                          tameWorstBlock, typeId, rate)
                ->UseManualTime();

    return true;
}();
} // namespace
