#include "catalogue/DeviceFactory.h"
#include "catalogue/modfx/DataModelCepstralWarpDevice.h"
#include "catalogue/modfx/DataModelChorusDevice.h"
#include "catalogue/modfx/DataModelCombFilterDevice.h"
#include "catalogue/modfx/DataModelPhaserDevice.h"
#include "catalogue/modfx/DataModelSpectralBlendDevice.h"
#include "datamodel/DataModelIds.h"
#include "runtime/EngineContext.h"
#include "runtime/SynthModTargetBase.h"
#include "runtime/SynthUnitBase.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <random>
#include <vector>

namespace
{
using namespace tarvex;

constexpr int blockSize = 64;

// Whole hops of both spectral units (256 and 128 samples at 48 kHz), so that their frame work is
// averaged over the samples of an iteration.
constexpr int blocksPerIteration = 16;

void runCommand (SynthCommandReceiver& receiver, int index)
{
    if (const auto function = receiver.commands[(size_t) index])
        function (receiver.getInstanceData(), nullptr);
}

using Configure = std::function<void (DataModelDeviceBase&)>;

// One modulation-effect unit driven as the command lists drive it, on white noise in both inputs:
// per block its targets' and its own update and its targets' process (unmodulated targets), per
// sample its process, and per block its publish.
struct ModFxRig
{
    ModFxRig (int typeId, double rate, const Configure& configure)
        : document (createDevice (typeId, emptyTree()))
    {
        configure (*document);
        unit = document->createSynthUnit();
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

void unitPerSample (benchmark::State& state, int typeId, Configure configure)
{
    const juce::ScopedNoDenormals noDenormals;
    ModFxRig rig (typeId, 48000.0, configure);

    for (auto _ : state)
    {
        for (int b = 0; b < blocksPerIteration; ++b)
            rig.block();

        benchmark::DoNotOptimize (rig.unit->outputLeft.data());
    }

    state.counters["per_sample"] = benchmark::Counter ((double) (blockSize * blocksPerIteration),
                                                       benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

template <typename Device, typename Edit>
Configure as (Edit edit)
{
    return [edit] (DataModelDeviceBase& device) { edit (dynamic_cast<Device&> (device)); };
}

const bool registered = []
{
    struct Case
    {
        juce::String name;
        int typeId;
        Configure configure;
    };

    std::vector<Case> cases {
        { "Flanger/feedback", 4100, as<DataModelCombFilterDevice> ([] (auto& d) { d.getFeedback().generic.committedValue = 0.7f; }) },
        { "Phaser/6-stages", 4200, as<DataModelPhaserDevice> ([] (auto& d) { d.getNumStages().committedValue = 6; }) },
        { "Chorus", 5500, as<DataModelChorusDevice> ([] (auto& d) { d.getSpread().committedValue = 0; }) },
        { "Chorus/spread", 5500, as<DataModelChorusDevice> ([] (auto& d) { d.getSpread().committedValue = 1; }) },
        { "Vocoder/Adaptive", 9500, as<DataModelSpectralBlendDevice> ([] (auto& d) { d.getMode().committedValue = 0; }) },
        { "Vocoder/Direct", 9500, as<DataModelSpectralBlendDevice> ([] (auto& d) { d.getMode().committedValue = 1; }) },
    };

    for (int mode = 0; mode < 4; ++mode)
        cases.push_back ({ "Timbre/mode-" + juce::String (mode), 9520, as<DataModelCepstralWarpDevice> ([mode] (auto& d)
                          {
                              d.getWarpMode().committedValue = mode;
                              d.getWarp().generic.committedValue = 0.5f;
                          }) });

    for (const auto& c : cases)
        benchmark::RegisterBenchmark (("ModFxUnit/" + c.name + "/48000").toRawUTF8(), unitPerSample, c.typeId, c.configure);

    return true;
}();
} // namespace
