#include "catalogue/DeviceFactory.h"
#include "catalogue/generators/DataModelCrackleDevice.h"
#include "catalogue/generators/DataModelNoiseDevice.h"
#include "datamodel/DataModelIds.h"
#include "runtime/EngineContext.h"
#include "runtime/SynthModTargetBase.h"
#include "runtime/SynthUnitBase.h"

#include <benchmark/benchmark.h>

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

// One device's runtime unit driven as the command lists drive it with unmodulated targets: per
// block the targets' update and process and the unit's update, per sample the unit's process and,
// for the distortions, white noise into its input.
struct UnitRig
{
    UnitRig (int typeId, double rate, int noiseType, float crackleInterval)
        : document (createDevice (typeId, emptyTree())), unit (document->createSynthUnit())
    {
        if (auto* noise = dynamic_cast<DataModelNoiseDevice*> (document.get()))
            noise->getNoiseType().committedValue = noiseType;

        if (auto* crackle = dynamic_cast<DataModelCrackleDevice*> (document.get()); crackle != nullptr && crackleInterval > 0.0f)
        {
            crackle->getMinimumInterval().committedValue = crackleInterval;
            crackle->getMaximumInterval().committedValue = crackleInterval;
        }

        context.setEngineRate (rate);
        unit->bind (context, nullptr, 0);
        unit->prepare (rate);
        runCommand (*unit, CommandIndex::initialise);

        std::mt19937 generator (1);
        std::uniform_real_distribution<float> distribution (-1.0f, 1.0f);
        for (auto& x : noise)
            x = distribution (generator);

        hasInput = document->typeInfo.numInputs > 0;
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
            if (hasInput)
            {
                const float x = noise[position];
                position = (position + 1) & (noise.size() - 1);
                unit->inputLeft[0] += x;
                unit->inputRight[0] += 0.5f * x;
            }

            runCommand (*unit, CommandIndex::process);
        }

        runCommand (*unit, CommandIndex::publish);
    }

    EngineContext context;
    DataModelDeviceBase::Ptr document;
    std::unique_ptr<SynthUnitBase> unit;
    std::vector<float> noise = std::vector<float> (4096);
    size_t position = 0;
    bool hasInput = false;
};

// Time per block; the counter reads as time per sample frame.
void unitPerSample (benchmark::State& state, int typeId, double rate, int noiseType, float crackleInterval)
{
    const juce::ScopedNoDenormals noDenormals;
    UnitRig rig (typeId, rate, noiseType, crackleInterval);

    for (auto _ : state)
    {
        rig.block();
        benchmark::DoNotOptimize (rig.unit->outputLeft.data());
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
        int noiseType;
        float crackleInterval; // seconds; 0 keeps the defaults
    };

    const Case cases[] {
        { "Waveshaper", 1700, 0, 0.0f },
        { "VariDrive", 1800, 0, 0.0f },
        { "Decimator", 1900, 0, 0.0f },
        { "Sine", 2000, 0, 0.0f },
        { "Noise/white", 2010, 0, 0.0f },
        { "Noise/pink", 2010, 1, 0.0f },
        { "Noise/retro", 2010, 2, 0.0f },
        { "SawSquare", 2020, 0, 0.0f },
        { "Crackle/defaults", 2030, 0, 0.0f },
        { "Crackle/every1ms", 2030, 0, 0.001f },
    };

    for (const auto& c : cases)
        for (const double rate : { 48000.0, 192000.0 })
            benchmark::RegisterBenchmark ((juce::String (c.name) + "/" + juce::String ((int) rate / 1000) + "k").toRawUTF8(),
                                          unitPerSample, c.typeId, rate, c.noiseType, c.crackleInterval);

    return true;
}();
} // namespace
