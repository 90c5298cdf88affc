/*
 * Registers per-sample benchmarks for modulation source units, plus one for a bare formula
 * evaluation. Each source is built by type id through the shared rig in ramped mode at 48 kHz,
 * optionally with a configure step that sets committed document values first. Loops over the LFO
 * shapes, the mapping curve types and two formula rates expand one type into several named cases.
 */
#include "UnitBenchRig.h"

#include "catalogue/sources/DataModelDelayModSource.h"
#include "catalogue/sources/DataModelLfoModSource.h"
#include "catalogue/sources/DataModelMappingModSource.h"
#include "catalogue/sources/DataModelScriptModSource.h"
#include "catalogue/sources/DataModelTransientFollowerModSource.h"
#include "units/sources/FormulaExpression.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace tarvex;
using namespace tarvex::bench;

// Every target moves along a slow ramp, as routed modulation would move it.
void registerSource (const juce::String& name, int typeId, UnitRig::Configure configure = {})
{
    // The name gets a /48k suffix; an empty configure leaves the document at its defaults, because
    // the rig only calls a configure that is set.
    benchmark::RegisterBenchmark ((name + "/48k").toRawUTF8(), unitPerSample, typeId, 48000.0, Mode::ramped, std::move (configure));
}

const bool registered = []
{
    registerSource ("CurveSource", 150);
    registerSource ("ChangeSource", 400);
    registerSource ("SmoothSource", 430);
    registerSource ("DelaySource/1s", 700, with<DataModelDelayModSource> ([] (auto& source)
                                                                          { source.getDelayTime().getTimeValue().committedValue = 1.0f; }));

    // Shapes run from 0 through custom inclusive; spaces and ampersands are stripped from the
    // shape text so each name stays one path segment.
    for (int shape = 0; shape <= DataModelLfoModSource::custom; ++shape)
        registerSource ("LfoSource/" + DataModelLfoModSource::shapeToText (shape).removeCharacters (" &"), 200,
                        with<DataModelLfoModSource> ([shape] (auto& source) { source.getShape().committedValue = shape; }));

    // Curve types 0 to 6 inclusive, giving seven cases.
    for (int type = 0; type <= 6; ++type)
        registerSource ("MappingSource/" + DataModelMappingModSource::curveTypeToText (type).removeCharacters (" "), 410,
                        with<DataModelMappingModSource> ([type] (auto& source) { source.getCurveType().committedValue = type; }));

    registerSource ("TransientSource/NoPreFilter", 310);
    registerSource ("TransientSource/BandPass", 310,
                    with<DataModelTransientFollowerModSource> ([] (auto& source) { source.getPreFilterType().committedValue = 1; }));
    registerSource ("SpringSource", 440);

    // The rate is truncated to an int for the name, giving FormulaSource/50Hz and
    // FormulaSource/1000Hz.
    for (const float hz : { 50.0f, 1000.0f })
        registerSource ("FormulaSource/" + juce::String ((int) hz) + "Hz", 600,
                        with<DataModelScriptModSource> ([hz] (auto& source) { source.getEvaluationRate().getTimeValue().committedValue = hz; }));

    return true;
}();

// One evaluation of the default expression.
void formulaEvaluation (benchmark::State& state)
{
    // Compiled once outside the timed loop, so only evaluation is measured.
    const auto expression = FormulaExpression::compile (DataModelScriptModSource::defaultExpression);
    FormulaExpression::Inputs inputs { 0.25, 0.5, 0.0 };

    for (auto _ : state)
    {
        // Storing the result in inputs.out hands it to the next call, which gives the loop a
        // dependency the optimiser cannot drop.
        inputs.out = expression.evaluate (inputs).number;
        benchmark::DoNotOptimize (inputs.out);
    }
}
BENCHMARK (formulaEvaluation);
} // namespace
