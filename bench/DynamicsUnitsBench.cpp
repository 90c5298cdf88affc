#include "catalogue/DeviceFactory.h"
#include "catalogue/dynamics/DataModelCompressorDevice.h"
#include "catalogue/dynamics/DataModelTameDevice.h"
#include "datamodel/DataModelIds.h"
#include "runtime/EngineContext.h"
#include "runtime/SynthModTargetBase.h"
#include "runtime/SynthUnitBase.h"
#include "units/dynamics/SynthTameDevice.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

namespace
{
using namespace tarvex;

constexpr int blockSize = 64;

void runCommand (SynthCommandReceiver& receiver, int index)
{
    if (const auto function = receiver.commands[(size_t) index])
        function (receiver.getInstanceData(), nullptr);
}

// One dynamics device's runtime unit driven as the command lists drive it, on white noise in both
// inputs: per block its targets' and its own update and its targets' process (unmodulated targets),
// per sample its process, and per block its publish.
struct DynamicsRig
{
    DynamicsRig (int typeId, double rate, int detectorMode)
        : document (createDevice (typeId, emptyTree())), unit (document->createSynthUnit())
    {
        if (auto* comp = dynamic_cast<DataModelCompressorDevice*> (document.get()))
            comp->getDetectorMode().committedValue = detectorMode;

        context.setEngineRate (rate);
        unit->bind (context, nullptr, 0);
        unit->prepare (rate);
        runCommand (*unit, CommandIndex::initialise);

        std::mt19937 generator (1);
        std::uniform_real_distribution<float> distribution (-1.0f, 1.0f);
        for (auto& x : noise)
            x = distribution (generator);
    }

    void block() noexcept
    {
        for (auto* target : unit->modTargets)
        {
            runCommand (*target, CommandIndex::update);
            runCommand (*target, CommandIndex::process);
        }

        runCommand (*unit, CommandIndex::update);

        for (int i = 0; i < blockSize; ++i)
        {
            const float x = noise[position];
            position = (position + 1) & (noise.size() - 1);
            unit->inputLeft[0] += x;
            unit->inputRight[0] += 0.5f * x;
            unit->inputLeft[1] += 0.25f * x;
            unit->inputRight[1] -= 0.25f * x;
            runCommand (*unit, CommandIndex::process);
        }

        runCommand (*unit, CommandIndex::publish);
    }

    EngineContext context;
    DataModelDeviceBase::Ptr document;
    std::unique_ptr<SynthUnitBase> unit;
    std::vector<float> noise = std::vector<float> (4096);
    size_t position = 0;
};

// Time per block, averaged over whole hops for the tamers (the iteration runs as many blocks as
// make a whole number of hops); the counter reads as time per sample frame.
void unitPerSample (benchmark::State& state, int typeId, double rate, int detectorMode)
{
    const juce::ScopedNoDenormals noDenormals;
    DynamicsRig rig (typeId, rate, detectorMode);

    int blocksPerIteration = 1;
    if (auto* tame = dynamic_cast<SynthTameDevice*> (rig.unit.get()))
        blocksPerIteration = std::max (1, tame->getFftSize() / 4 / blockSize);

    for (auto _ : state)
    {
        for (int b = 0; b < blocksPerIteration; ++b)
            rig.block();

        benchmark::DoNotOptimize (rig.unit->outputLeft.data());
    }

    state.counters["per_sample"] = benchmark::Counter ((double) (blockSize * blocksPerIteration),
                                                       benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The tamers' worst block: the slowest 64-sample block of each hop, where the frames run.
void tameWorstBlock (benchmark::State& state, int typeId, double rate)
{
    const juce::ScopedNoDenormals noDenormals;
    DynamicsRig rig (typeId, rate, 0);
    const int blocksPerHop = std::max (1, dynamic_cast<SynthTameDevice&> (*rig.unit).getFftSize() / 4 / blockSize);

    for (auto _ : state)
    {
        double worst = 0.0;
        for (int b = 0; b < blocksPerHop; ++b)
        {
            const auto start = std::chrono::steady_clock::now();
            rig.block();
            worst = std::max (worst, std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
        }

        state.SetIterationTime (worst);
    }

    state.counters["per_sample"] = benchmark::Counter ((double) blockSize, benchmark::Counter::kIsIterationInvariantRate
                                                                               | benchmark::Counter::kInvert);
}

const bool registered = []
{
    struct Case
    {
        const char* name;
        int typeId;
        int detectorMode;
    };

    const Case cases[] {
        { "Comp/standard", 9000, 0 }, { "Comp/alternative", 9000, 1 }, { "CompSC", 9001, 0 },
        { "Gate", 9010, 0 },          { "GateSC", 9011, 0 },           { "Tame", 4070, 0 },
        { "TameSC", 4075, 0 },
    };

    for (const auto& c : cases)
        for (const double rate : { 48000.0, 192000.0 })
            benchmark::RegisterBenchmark ((juce::String (c.name) + "/" + juce::String ((int) rate / 1000) + "k").toRawUTF8(),
                                          unitPerSample, c.typeId, rate, c.detectorMode);

    for (const auto& [name, typeId] : { std::pair { "Tame/worstBlock", 4070 }, std::pair { "TameSC/worstBlock", 4075 } })
        for (const double rate : { 48000.0, 192000.0 })
            benchmark::RegisterBenchmark ((juce::String (name) + "/" + juce::String ((int) rate / 1000) + "k").toRawUTF8(),
                                          tameWorstBlock, typeId, rate)
                ->UseManualTime();

    return true;
}();
} // namespace
