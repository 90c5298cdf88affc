#include "runtime/ModulationHistoryWrite.h"
#include "runtime/SynthCommandList.h"
#include "runtime/SynthModTargetBase.h"
#include "runtime/SynthUnitBase.h"
#include "units/DirectProcessCommand.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
using namespace tarvex;

// A unit that does a little real work per sample, like a gain stage with a modulated amount.
struct GainUnit : SynthUnitBase
{
    void process() override
    {
        const float g = 0.5f + target.value;
        outputLeft[0] = inputLeft[0] * g + 1.0e-3f;
        outputRight[0] = inputRight[0] * g - 1.0e-3f;
        modulationOutputs[0] = outputLeft[0];
        inputLeft[0] = inputRight[0] = 0.0f;
    }

    struct Target : SynthModTargetBase
    {
        using SynthModTargetBase::SynthModTargetBase;
        void process() override { value = modulationSum; modulationSum = 0.0f; }
        float value = 0.0f;
    } target { this, 0 };
};

// A chain of units the way the builder lays out one sample: per unit its target's process, its own
// process, a clamp-and-peak step, a history write, and the audio and modulation routes that leave it
// (every fourth route delayed). The counter reads as time per command.
void commandListWalk (benchmark::State& state)
{
    const int numUnits = (int) state.range (0);
    std::vector<std::unique_ptr<GainUnit>> units;
    for (int i = 0; i < numUnits; ++i)
    {
        units.push_back (std::make_unique<GainUnit>());
        units.back()->audioHistory[0].resize (63, 2, false);
        units.back()->modulationHistory[0].resize (63, 1, false);
    }

    CommittedValue<float> amount { 0.25f };
    SynthCommandList list;

    for (int i = 0; i < numUnits; ++i)
    {
        auto& unit = *units[(size_t) i];
        auto& next = *units[(size_t) ((i + 1) % numUnits)];
        const int delay = i % 4 == 3 ? 17 : 0;

        list.addUnitCommand (unit.target, CommandIndex::process);
        list.addUnitCommand (unit, CommandIndex::process);
        list.addUnitFunction (SynthCommandFunctions::clampAndTrackOutputPeaks (1), unit);
        list.addUnitFunction (SynthCommandFunctions::writeAudioHistory (1), unit);
        list.addAudioRoute (unit, 0, next, 0, delay);
        list.addModulationRoute (unit, 0, next, 0, &amount, 0);
    }

    units[0]->inputLeft[0] = 1.0f;

    for (auto _ : state)
    {
        list.run();
        benchmark::DoNotOptimize (units.back()->outputLeft[0]);
    }

    state.counters["per_command"] = benchmark::Counter (static_cast<double> (list.size()),
                                                        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Six sources whose outputs reach a unit's targets through latency compensation, three routes each,
// as the modes' macros do when oversampled: the routes read the sources' history rings (arg 0) or
// the taps of their history writes (arg 1). The lists are fused as the unmetered ones are.
void delayedModulationRoutes (benchmark::State& state)
{
    constexpr int numSources = 6, routesPerSource = 3, delay = 128;
    const bool tapped = state.range (0) != 0;

    std::vector<std::unique_ptr<GainUnit>> sources;
    GainUnit destination;
    std::vector<std::unique_ptr<GainUnit::Target>> targets;
    CommittedValue<float> amount { 0.25f };
    SynthCommandList list;

    for (int i = 0; i < numSources; ++i)
    {
        auto& source = *sources.emplace_back (std::make_unique<GainUnit>());
        source.modulationHistory[0].resize (delay, 1, false);
        source.inputLeft[0] = source.inputRight[0] = 0.1f * (float) i;

        list.addUnitCommand (source, CommandIndex::process);
        ModulationHistoryWrite* write = nullptr;

        if (tapped)
            write = &list.addModulationHistoryWrite (source, 1, { delay, 0, 0, 0 });
        else
            list.addUnitFunction (SynthCommandFunctions::writeModulationHistory (1), source);

        for (int r = 0; r < routesPerSource; ++r)
        {
            const auto index = (int) targets.size() + 1;
            auto& target = *targets.emplace_back (std::make_unique<GainUnit::Target> (&destination, index));
            list.addModulationRoute ({ &source, 0, delay, write }, destination, index, &amount);
            list.addUnitCommand (target, CommandIndex::process);
        }
    }

    list.fuseRoutesIntoNextCommand();

    for (auto _ : state)
    {
        list.run();
        benchmark::DoNotOptimize (targets.back()->value);
    }
}

// A source that glides towards a value per sample, as the macro sources do.
struct GlideSource final : SynthUnitBase
{
    GlideSource() { installDirectProcessCommand (*this); }
    void process() override { modulationOutputs[0] = glided += (aim - glided) * 0.01f; }

    float aim = 1.0f, glided = 0.0f;
};

// Six such sources in a row, one command each (arg 0) or as one command for the row (arg 1).
void sourceRow (benchmark::State& state)
{
    constexpr int numSources = 6;
    std::vector<std::unique_ptr<GlideSource>> sources;
    SynthCommandList list;

    for (int i = 0; i < numSources; ++i)
    {
        auto& source = *sources.emplace_back (std::make_unique<GlideSource>());
        source.aim = (float) i;

        if (state.range (0) != 0)
            list.addUnitProcess (source);
        else
            list.addUnitCommand (source, CommandIndex::process);
    }

    for (auto _ : state)
    {
        list.run();
        benchmark::DoNotOptimize (sources.back()->modulationOutputs[0]);
    }
}
} // namespace

BENCHMARK (commandListWalk)->Arg (8)->Arg (64);
BENCHMARK (delayedModulationRoutes)->Arg (0)->Arg (1);
BENCHMARK (sourceRow)->Arg (0)->Arg (1);
