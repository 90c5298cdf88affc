/*
 * Registers steady-mode benchmarks for the reverb, panning, RingMod and analyzer units, each at 48
 * and 192 kHz. Helper functions return configure steps that cast the document to its class and set
 * the one value that separates the variants.
 */
#include "UnitBenchRig.h"

#include "catalogue/analysis/DataModelAnalyzerDevice.h"
#include "catalogue/reverb/DataModelReverbDevice.h"
#include "catalogue/routing/DataModelPanningDevice.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace tarvex;
using namespace tarvex::bench;

UnitRig::Configure reverbModulation (float amount)
{
    return [amount] (DataModelUnitBase& unit) { dynamic_cast<DataModelReverbDevice&> (unit).getModulation().committedValue = amount; };
}

UnitRig::Configure panLaw (int law)
{
    return [law] (DataModelUnitBase& unit)
    {
        // A dynamic_cast to a reference throws std::bad_cast if the type id yields a different
        // document class.
        auto& panning = dynamic_cast<DataModelPanningDevice&> (unit);
        panning.getPanLaw().committedValue = law;
        panning.getPan().generic.committedValue = 0.3f;
    };
}

// A display that reads both buffers, so the displayed (shared) instance analyses.
void attachReaders (DataModelUnitBase& unit)
{
    auto& analyzer = dynamic_cast<DataModelAnalyzerDevice&> (unit);
    analyzer.getHistory().addReader();
    analyzer.getSpectrum().addReader();
}

const bool registered = []
{
    struct Case
    {
        const char* name;
        int typeId;
        UnitRig::Configure configure;
    };

    const Case cases[] {
        { "BasicVerb/static", 8010, reverbModulation (0.0f) },
        { "BasicVerb/fullModulation", 8010, reverbModulation (1.0f) },
        { "Panning/balance", 1510, panLaw (0) },
        { "Panning/sineCosine", 1510, panLaw (1) },
        { "Panning/halfSine", 1510, panLaw (2) },
        { "Panning/linear", 1510, panLaw (3) },
        { "RingMod", 3000, {} },
        { "Analyzer/noReaders", 10000, {} },
        { "Analyzer/readers", 10000, attachReaders },
    };

    // Two rates per case make eighteen benchmarks; (int) rate / 1000 truncates before dividing, so
    // 192000.0 gives 192 and the name ends in /192k.
    for (const auto& c : cases)
        for (const double rate : { 48000.0, 192000.0 })
            benchmark::RegisterBenchmark ((juce::String (c.name) + "/" + juce::String ((int) rate / 1000) + "k").toRawUTF8(),
                                          unitPerSample, c.typeId, rate, Mode::steady, c.configure);

    return true;
}();
} // namespace
