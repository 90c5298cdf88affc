#include "catalogue/ModSourceFactory.h"
#include "catalogue/sources/DataModelDelayModSource.h"
#include "catalogue/sources/DataModelLfoModSource.h"
#include "catalogue/sources/DataModelMappingModSource.h"
#include "catalogue/sources/DataModelScriptModSource.h"
#include "catalogue/sources/DataModelTransientFollowerModSource.h"
#include "units/sources/FormulaExpression.h"
#include "datamodel/DataModelIds.h"
#include "runtime/EngineContext.h"
#include "runtime/SynthModTargetBase.h"
#include "runtime/SynthUnitBase.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

namespace
{
using namespace tarvex;

constexpr int blockSize = 64;
constexpr double rate = 48000.0;

void runCommand (SynthCommandReceiver& receiver, int index)
{
    if (const auto function = receiver.commands[(size_t) index])
        function (receiver.getInstanceData(), nullptr);
}

// A modulation source's runtime unit driven as the command lists drive it: per block the targets'
// and its own update, per sample every target (the input moving along a slow triangle, as routed
// modulation would move it) and the unit, per block the publish.
struct SourceRig
{
    SourceRig (int typeId, const std::function<void (DataModelModSourceBase&)>& configure)
        : document (createModSource (typeId, emptyTree())), unit (document->createSynthUnit())
    {
        configure (*document);
        context.setEngineRate (rate);
        unit->bind (context, nullptr, 0);
        unit->prepare (rate);
        runCommand (*unit, CommandIndex::initialise);
        runCommand (*unit, CommandIndex::noteOn);
    }

    void block() noexcept
    {
        for (auto* target : unit->modTargets)
            runCommand (*target, CommandIndex::update);

        runCommand (*unit, CommandIndex::update);

        for (int i = 0; i < blockSize; ++i)
        {
            position = position < 1.0f ? position + 1.0f / 4096.0f : 0.0f;

            for (auto* target : unit->modTargets)
            {
                target->modulationSum = 0.5f * position;
                runCommand (*target, CommandIndex::process);
            }

            // An audio follower hears a decaying click train on its input port.
            unit->inputLeft[0] = unit->inputRight[0] = (i % 16 == 0 ? 1.0f : 0.1f) * position;
            runCommand (*unit, CommandIndex::process);
        }

        runCommand (*unit, CommandIndex::publish);
    }

    EngineContext context;
    DataModelModSourceBase::Ptr document;
    std::unique_ptr<SynthUnitBase> unit;
    float position = 0.0f;
};

// Time per block; the counter reads as time per sample.
void sourcePerSample (benchmark::State& state, int typeId, std::function<void (DataModelModSourceBase&)> configure)
{
    const juce::ScopedNoDenormals noDenormals;
    SourceRig rig (typeId, configure);

    for (auto _ : state)
    {
        rig.block();
        benchmark::DoNotOptimize (rig.unit->modulationOutputs.data());
    }

    state.counters["per_sample"] = benchmark::Counter ((double) blockSize, benchmark::Counter::kIsIterationInvariantRate
                                                                               | benchmark::Counter::kInvert);
}

void registerSource (const juce::String& name, int typeId, std::function<void (DataModelModSourceBase&)> configure = [] (auto&) {})
{
    benchmark::RegisterBenchmark ((name + "/48k").toRawUTF8(), sourcePerSample, typeId, std::move (configure));
}

const bool registered = []
{
    registerSource ("CurveSource", 150);
    registerSource ("ChangeSource", 400);
    registerSource ("SmoothSource", 430);
    registerSource ("DelaySource/1s", 700, [] (auto& source)
                    { dynamic_cast<DataModelDelayModSource&> (source).getDelayTime().getTimeValue().committedValue = 1.0f; });

    for (int shape = 0; shape <= DataModelLfoModSource::custom; ++shape)
        registerSource ("LfoSource/" + DataModelLfoModSource::shapeToText (shape).removeCharacters (" &"), 200,
                        [shape] (auto& source) { dynamic_cast<DataModelLfoModSource&> (source).getShape().committedValue = shape; });

    for (int type = 0; type <= 6; ++type)
        registerSource ("MappingSource/" + DataModelMappingModSource::curveTypeToText (type).removeCharacters (" "), 410,
                        [type] (auto& source) { dynamic_cast<DataModelMappingModSource&> (source).getCurveType().committedValue = type; });

    registerSource ("TransientSource/NoPreFilter", 310);
    registerSource ("TransientSource/BandPass", 310, [] (auto& source)
                    { dynamic_cast<DataModelTransientFollowerModSource&> (source).getPreFilterType().committedValue = 1; });
    registerSource ("SpringSource", 440);

    for (const float hz : { 50.0f, 1000.0f })
        registerSource ("FormulaSource/" + juce::String ((int) hz) + "Hz", 600, [hz] (auto& source)
                        { dynamic_cast<DataModelScriptModSource&> (source).getEvaluationRate().getTimeValue().committedValue = hz; });

    return true;
}();

// One evaluation of the default expression.
void formulaEvaluation (benchmark::State& state)
{
    const auto expression = FormulaExpression::compile (DataModelScriptModSource::defaultExpression);
    FormulaExpression::Inputs inputs { 0.25, 0.5, 0.0 };

    for (auto _ : state)
    {
        inputs.out = expression.evaluate (inputs).number;
        benchmark::DoNotOptimize (inputs.out);
    }
}
BENCHMARK (formulaEvaluation);
} // namespace
