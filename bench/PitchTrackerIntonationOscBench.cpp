/*
 * Benchmarks three analysis modulation sources with their own per-sample driver rather than the
 * shared rig. Each unit is made from its document by type id, then bound, prepared and initialised
 * at 48 kHz. Per block, its targets and the unit itself are updated; every sample then adds a sine
 * to the input, sets a ramped modulation sum on each target and runs process, and the block ends
 * with a publish. Unlike the rig, this driver sends no note-on. The OSC cases set their evaluation
 * rate and commit their text fields before the unit is made.
 */
#include "UnitBenchRig.h"

#include "catalogue/sources/DataModelIntonationToolModSource.h"
#include "catalogue/sources/DataModelOSCSenderModSource.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>

namespace
{
using namespace tarvex;
using namespace tarvex::bench;

constexpr double rate = 48000.0;

// Pitch Tracker, Intonation (recording) and OSC Send (the audio-thread side: queueing only) run
// as the command lists run them, fed a 220 Hz sine on input port 0 and a moving input target. The
// pitch detection every 256 samples is included; the counter reads as time per sample.
void analysisSourcePerSample (benchmark::State& state, int typeId, std::function<void (DataModelModSourceBase&)> configure)
{
    const juce::ScopedNoDenormals noDenormals;
    EngineContext context;
    const auto document = createModSource (typeId, emptyTree());
    configure (*document);
    const auto unit = document->createSynthUnit();
    context.setEngineRate (rate);
    unit->bind (context, nullptr, 0);
    unit->prepare (rate);
    runCommand (*unit, CommandIndex::initialise);

    // Phase step in radians per sample; 220 Hz over 48000 samples is exactly 220 cycles, so
    // wrapping n at 48000 keeps the sine continuous while keeping the argument bounded.
    const double w = juce::MathConstants<double>::twoPi * 220.0 / rate;
    long n = 0;

    for (auto _ : state)
    {
        for (auto* target : unit->modTargets)
            runCommand (*target, CommandIndex::update);
        runCommand (*unit, CommandIndex::update);

        for (int i = 0; i < blockSize; ++i, ++n)
        {
            const auto x = 0.5f * (float) std::sin (w * (double) (n % 48000));
            unit->inputLeft[0] += x;
            unit->inputRight[0] += x;

            for (auto* target : unit->modTargets)
            {
                // Each target's sum ramps from 0 to just under 1 over 4096 samples and then
                // restarts.
                target->modulationSum = (float) (n % 4096) / 4096.0f;
                runCommand (*target, CommandIndex::process);
            }
            runCommand (*unit, CommandIndex::process);
        }

        runCommand (*unit, CommandIndex::publish);
        benchmark::DoNotOptimize (unit->modulationOutputs.data());

        // Only the intonation document passes this cast, and its flag is set again after each
        // block.
        if (auto* intonation = dynamic_cast<DataModelIntonationToolModSource*> (document.get()))
            intonation->recordRequest = true; // keep recording
    }

    state.counters["per_sample"] = benchmark::Counter ((double) blockSize, benchmark::Counter::kIsIterationInvariantRate
                                                                               | benchmark::Counter::kInvert);
}

void registerSource (const char* name, int typeId, std::function<void (DataModelModSourceBase&)> configure = [] (auto&) {})
{
    benchmark::RegisterBenchmark (name, analysisSourcePerSample, typeId, std::move (configure));
}

void setOscRate (DataModelModSourceBase& source, float hz)
{
    // Throws std::bad_cast if the type id does not make an OSC sender document.
    auto& osc = dynamic_cast<DataModelOSCSenderModSource&> (source);
    osc.getEvaluationRate().getTimeValue().committedValue = hz;
    for (auto* text : { &osc.getReceiverAddress(), &osc.getReceiverPort(), &osc.getOscAddress() })
        text->commitValueChanges();
}

const bool registered = []
{
    registerSource ("PitchTrackerSource/48k", 500);
    registerSource ("IntonationSource/48k", 10000);
    registerSource ("OscSendSource/50Hz/48k", 11000, [] (auto& source) { setOscRate (source, 50.0f); });
    registerSource ("OscSendSource/1000Hz/48k", 11000, [] (auto& source) { setOscRate (source, 1000.0f); });
    return true;
}();
} // namespace
