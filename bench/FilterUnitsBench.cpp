#include "catalogue/DeviceFactory.h"
#include "catalogue/filters/DataModelBandSplitDevice.h"
#include "catalogue/filters/DataModelFormantFilterDevice.h"
#include "catalogue/filters/DataModelMultimodeFilterDevice.h"
#include "catalogue/filters/DataModelSplashFilterDevice.h"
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

void runCommand (SynthCommandReceiver& receiver, int index)
{
    if (const auto function = receiver.commands[(size_t) index])
        function (receiver.getInstanceData(), nullptr);
}

// One filter device's runtime unit at 48 kHz on white noise, driven as the command lists drive it.
// With `moving`, every target is processed every sample with a moving modulation sum (crossovers,
// cutoffs and positions glide all the time); otherwise once per block.
struct FilterRig
{
    FilterRig (int typeId, const std::function<void (DataModelDeviceBase&)>& configure, bool movingTargets)
        : document (createDevice (typeId, emptyTree())), unit (document->createSynthUnit()), moving (movingTargets)
    {
        configure (*document);
        context.setEngineRate (48000.0);
        unit->bind (context, nullptr, 0);
        unit->prepare (48000.0);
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
            if (! moving)
                runCommand (*target, CommandIndex::process);
        }

        runCommand (*unit, CommandIndex::update);

        for (int i = 0; i < blockSize; ++i)
        {
            const float x = noise[position];
            position = (position + 1) & (noise.size() - 1);
            unit->inputLeft[0] += x;
            unit->inputRight[0] += 0.5f * x;

            if (moving)
            {
                for (auto* target : unit->modTargets)
                {
                    target->modulationSum = 0.05f * x;
                    runCommand (*target, CommandIndex::process);
                }
            }

            runCommand (*unit, CommandIndex::process);
        }

        runCommand (*unit, CommandIndex::publish);
    }

    EngineContext context;
    DataModelDeviceBase::Ptr document;
    std::unique_ptr<SynthUnitBase> unit;
    const bool moving;
    std::vector<float> noise = std::vector<float> (4096);
    size_t position = 0;
};

void filterPerSample (benchmark::State& state, int typeId, std::function<void (DataModelDeviceBase&)> configure, bool moving)
{
    const juce::ScopedNoDenormals noDenormals;
    FilterRig rig (typeId, configure, moving);

    for (auto _ : state)
    {
        rig.block();
        benchmark::DoNotOptimize (rig.unit->outputLeft.data());
    }

    state.counters["per_sample"] = benchmark::Counter ((double) blockSize, benchmark::Counter::kIsIterationInvariantRate
                                                                               | benchmark::Counter::kInvert);
}

template <typename Document, typename Setter>
std::function<void (DataModelDeviceBase&)> with (Setter setter)
{
    return [setter] (DataModelDeviceBase& device) { setter (dynamic_cast<Document&> (device)); };
}

const bool registered = []
{
    const auto linearPhase = with<DataModelBandSplitDevice> ([] (auto& d) { d.getLinearPhase().committedValue = true; });
    const auto defaults = [] (DataModelDeviceBase&) {};
    const auto filterType = [] (int type)
    { return with<DataModelMultimodeFilterDevice> ([type] (auto& d) { d.getFilterType().committedValue = type; }); };
    const auto vowelize = with<DataModelFormantFilterDevice> ([] (auto& d) { d.getCharacter().committedValue = 1; });
    const auto splashing = with<DataModelSplashFilterDevice> ([] (auto& d) { d.getGain().gain.committedValue = 12.0f; });

    struct Case
    {
        const char* name;
        int typeId;
        std::function<void (DataModelDeviceBase&)> configure;
        bool moving;
    };

    const Case cases[] {
        { "QuadBandSplit/minimumPhaseMoving", 3200, defaults, true },
        { "QuadBandSplit/linearPhaseMoving", 3200, linearPhase, true },
        { "SixBandSplit/minimumPhaseMoving", 3250, defaults, true },
        { "SixBandSplit/linearPhaseMoving", 3250, linearPhase, true },
        { "MultiFilter/stateVariableLP24", 4000, filterType (DataModelMultimodeFilterDevice::lowPass24), false },
        { "MultiFilter/stateVariableLP24Moving", 4000, filterType (DataModelMultimodeFilterDevice::lowPass24), true },
        { "MultiFilter/ladderLP24", 4000, filterType (DataModelMultimodeFilterDevice::vintageLowPass24), false },
        { "MultiFilter/ladderLP24Moving", 4000, filterType (DataModelMultimodeFilterDevice::vintageLowPass24), true },
        { "VowelFilter/talkbox", 4050, defaults, false },
        { "VowelFilter/vowelize", 4050, vowelize, false },
        { "Splash/surfaceAndFrames", 4060, splashing, false },
        { "Tone", 4080, defaults, false },
        { "Tone/moving", 4080, defaults, true },
    };

    for (const auto& c : cases)
        benchmark::RegisterBenchmark ((juce::String (c.name) + "/48k").toRawUTF8(), filterPerSample, c.typeId, c.configure, c.moving);

    return true;
}();
} // namespace
