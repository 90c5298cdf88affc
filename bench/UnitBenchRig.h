#pragma once

#include "catalogue/filters/DataModelBandSplitDevice.h"
#include "catalogue/DataModelDeviceBase.h"
#include "catalogue/DataModelModSourceBase.h"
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
    preFiltered, // steady, the follower with its band-pass pre-filter
    moving,      // modulated with a five times deeper sum, so cutoffs and crossovers glide widely
    ramped       // targets processed every sample on a slow 0..0.5 ramp, as routed modulation moves them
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

// One unit driven as the command lists drive it, on white noise into the inputs its type has (a
// modulation source gets the first): per block its targets' and its own update, per sample its
// targets' process (every sample only while they are modulated, else once per block) and its own.
// Modulated crossovers move every sample, which makes the band splits recompute their
// coefficients each time. A modulation source starts as a voice does, with a note-on.
struct UnitRig
{
    // configure: sets the document's values before the unit is made, for the variants of a type.
    using Configure = std::function<void (DataModelUnitBase&)>;

    UnitRig (int typeId, double rate, Mode mode, const Configure& configure = {})
        : document (makeDocument (typeId, configure)),
          unit (document->createSynthUnit()),
          modulated (mode == Mode::modulated || mode == Mode::moving || mode == Mode::ramped),
          modulationDepth (mode == Mode::moving ? 0.05f : 0.01f),
          ramped (mode == Mode::ramped),
          numInputs (countInputs (*document))
    {
        if (mode == Mode::linearPhase)
            if (auto* split = dynamic_cast<DataModelBandSplitDevice*> (document.get()))
                split->getLinearPhase().committedValue = true;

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

        if (dynamic_cast<DataModelModSourceBase*> (document.get()) != nullptr)
            runCommand (*unit, CommandIndex::noteOn);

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

        if (numInputs > 0)
        {
            unit->inputLeft[0] += x;
            unit->inputRight[0] += 0.5f * x;
        }

        if (numInputs > 1)
        {
            unit->inputLeft[1] += 0.25f * x;
            unit->inputRight[1] -= 0.25f * x;
        }

        if (modulated)
        {
            ramp = ramp < 1.0f ? ramp + 1.0f / 4096.0f : 0.0f;
            const float sum = ramped ? 0.5f * ramp : modulationDepth * x;

            for (auto* target : unit->modTargets)
            {
                target->modulationSum = sum;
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

    static int countInputs (const DataModelUnitBase& made)
    {
        if (const auto* device = dynamic_cast<const DataModelDeviceBase*> (&made))
            return device->typeInfo.numInputs;

        return 1;
    }

    EngineContext context;
    DataModelUnitBase::Ptr document;
    std::unique_ptr<SynthUnitBase> unit;
    const bool modulated;
    const float modulationDepth;
    const bool ramped;
    const int numInputs;
    std::vector<float> noise = std::vector<float> (4096);
    size_t position = 0;
    float ramp = 0.0f;
};

// A configure step for one document class.
template <typename Document, typename Setter>
UnitRig::Configure with (Setter setter)
{
    return [setter] (DataModelUnitBase& unit) { setter (dynamic_cast<Document&> (unit)); };
}

// The cases that set values as the editor does and commit them before the unit is made.
template <typename Document, typename Setter>
UnitRig::Configure committed (Setter setter)
{
    return with<Document> ([setter] (Document& d)
    {
        setter (d);
        d.commitValueChanges();
    });
}

// Time per iteration of a number of blocks (the whole hops of a spectral unit, so that its frame
// work is averaged over the samples); the counter reads as time per sample frame.
inline void unitPerSampleOverBlocks (benchmark::State& state, int typeId, double rate, Mode mode, UnitRig::Configure configure,
                                     int blocksPerIteration)
{
    const juce::ScopedNoDenormals noDenormals;
    UnitRig rig (typeId, rate, mode, configure);

    for (auto _ : state)
    {
        for (int b = 0; b < blocksPerIteration; ++b)
            rig.block();

        benchmark::DoNotOptimize (rig.unit->outputLeft.data());
        benchmark::DoNotOptimize (rig.unit->modulationOutputs.data());
    }

    state.counters["per_sample"] = benchmark::Counter ((double) (blockSize * blocksPerIteration),
                                                       benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

inline void unitPerSample (benchmark::State& state, int typeId, double rate, Mode mode, UnitRig::Configure configure)
{
    unitPerSampleOverBlocks (state, typeId, rate, mode, std::move (configure), 1);
}
} // namespace tarvex::bench
