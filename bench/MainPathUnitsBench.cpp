/*
 * Registers the main-path unit benchmarks. Each case names a type id and a rig mode, and all run
 * with an empty Configure at 48 and 192 kHz, so only the mode tells the variants of a unit apart.
 */
#include "UnitBenchRig.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace tarvex;
using namespace tarvex::bench;

const bool registered = []
{
    struct Case
    {
        const char* name;
        int typeId;
        Mode mode;
    };

    // Twelve cases at two rates register 24 benchmarks; the variants of a unit share one type id.
    const Case cases[] {
        { "Distortion", 1600, Mode::steady },
        { "Distortion/modulated", 1600, Mode::modulated },
        { "DualBandSplit/minimumPhase", 3100, Mode::steady },
        { "DualBandSplit/minimumPhaseModulated", 3100, Mode::modulated },
        { "DualBandSplit/linearPhase", 3100, Mode::linearPhase },
        { "TripleBandSplit/minimumPhase", 3150, Mode::steady },
        { "TripleBandSplit/minimumPhaseModulated", 3150, Mode::modulated },
        { "TripleBandSplit/linearPhase", 3150, Mode::linearPhase },
        { "ParamEq", 4010, Mode::steady },
        { "ParamEq/modulated", 4010, Mode::modulated },
        { "EnvelopeFollower", 300, Mode::steady },
        { "EnvelopeFollower/preFiltered", 300, Mode::preFiltered },
    };

    for (const auto& c : cases)
        for (const double rate : { 48000.0, 192000.0 })
            benchmark::RegisterBenchmark ((juce::String (c.name) + "/" + juce::String ((int) rate / 1000) + "k").toRawUTF8(),
                                          unitPerSample, c.typeId, rate, c.mode, UnitRig::Configure {});

    return true;
}();
} // namespace
