#pragma once

#include "catalogue/filters/DataModelBandSplitDevice.h"
#include "catalogue/DeviceFactory.h"
#include "catalogue/ModSourceFactory.h"
#include "catalogue/sources/DataModelEnvelopeFollowerModSource.h"
#include "datamodel/DataModelIds.h"
#include "runtime/EngineContext.h"
#include "runtime/SynthModTargetBase.h"
#include "runtime/SynthUnitBase.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <random>
#include <vector>

namespace tarvex::bench
{
enum class Mode
{
    steady,     // targets processed once per block, as for unmodulated targets
    modulated,  // targets processed every sample with a moving modulation sum
    linearPhase, // steady, band splits in linear phase
    preFiltered  // steady, the follower with its band-pass pre-filter
};

inline DataModelUnitBase::Ptr createUnit (int typeId)
{
    if (auto device = createDevice (typeId, emptyTree()))
        return device.get();

    return createModSource (typeId, emptyTree()).get();
}

inline constexpr int blockSize = 64;

inline void runCommand (SynthCommandReceiver& receiver, int index)
{
    if (const auto function = receiver.commands[(size_t) index])
        function (receiver.getInstanceData(), nullptr);
}

// One device's runtime unit driven as the command lists drive it, on white noise: per block its
// targets' and its own update, per sample its targets' process (every sample only while they are
// modulated, else once per block) and its own. Modulated crossovers move every sample, which
// makes the band splits recompute their coefficients each time.
struct UnitRig
{
    // configure: sets the document's values before the unit is made, for the variants of a type.
    using Configure = std::function<void (DataModelUnitBase&)>;

    UnitRig (int typeId, double rate, Mode mode, const Configure& configure = {})
        : document (makeDocument (typeId, configure)), unit (document->createSynthUnit()), modulated (mode == Mode::modulated)
    {
        if (auto* split = dynamic_cast<DataModelBandSplitDevice*> (document.get()))
            split->getLinearPhase().committedValue = mode == Mode::linearPhase;

        // The followers of the mode documents: a dB window with the analytic detector.
        if (auto* follower = dynamic_cast<DataModelEnvelopeFollowerModSource*> (document.get()))
        {
            follower->getDecibelMode().committedValue = true;
            follower->getPreFilterType().committedValue = mode == Mode::preFiltered ? 1 : 0;
        }

        context.setEngineRate (rate);
        unit->bind (context, nullptr, 0);
        unit->prepare (rate);
        runCommand (*unit, CommandIndex::initialise);

        for (auto* target : unit->modTargets)
            runCommand (*target, CommandIndex::update);

        runCommand (*unit, CommandIndex::update);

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

            if (! modulated)
                runCommand (*target, CommandIndex::process);
        }

        runCommand (*unit, CommandIndex::update);

        for (int i = 0; i < blockSize; ++i)
            sample();

        runCommand (*unit, CommandIndex::publish);
    }

    void sample() noexcept
    {
        const float x = noise[position];
        position = (position + 1) & (noise.size() - 1);
        unit->inputLeft[0] += x;
        unit->inputRight[0] += 0.5f * x;

        if (modulated)
        {
            for (auto* target : unit->modTargets)
            {
                target->modulationSum = 0.01f * x;
                runCommand (*target, CommandIndex::process);
            }
        }

        runCommand (*unit, CommandIndex::process);
    }

    static DataModelUnitBase::Ptr makeDocument (int typeId, const Configure& configure)
    {
        auto made = createUnit (typeId);
        if (configure)
            configure (*made);
        return made;
    }

    EngineContext context;
    DataModelUnitBase::Ptr document;
    std::unique_ptr<SynthUnitBase> unit;
    const bool modulated;
    std::vector<float> noise = std::vector<float> (4096);
    size_t position = 0;
};

// Time per block; the counter reads as time per sample frame.
inline void unitPerSample (benchmark::State& state, int typeId, double rate, Mode mode, UnitRig::Configure configure)
{
    const juce::ScopedNoDenormals noDenormals;
    UnitRig rig (typeId, rate, mode, configure);

    for (auto _ : state)
    {
        rig.block();
        benchmark::DoNotOptimize (rig.unit->outputLeft.data());
    }

    state.counters["per_sample"] = benchmark::Counter ((double) blockSize, benchmark::Counter::kIsIterationInvariantRate
                                                                               | benchmark::Counter::kInvert);
}
} // namespace tarvex::bench
