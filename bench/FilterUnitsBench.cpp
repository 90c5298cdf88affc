/*
 * Registers the filter-unit benchmarks at 48 kHz only. Each case chooses its own rig mode, so the
 * same unit and Configure can be timed both steady and moving. The table holds the callbacks built
 * above, each of which writes one committed value into a data model.
 */
#include "UnitBenchRig.h"

#include "catalogue/filters/DataModelBandSplitDevice.h"
#include "catalogue/filters/DataModelFormantFilterDevice.h"
#include "catalogue/filters/DataModelMultimodeFilterDevice.h"
#include "catalogue/filters/DataModelSplashFilterDevice.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace tarvex;
using namespace tarvex::bench;

// The moving cases process every target every sample with a moving modulation sum (crossovers,
// cutoffs and positions glide all the time); the others once per block.
const bool registered = []
{
    // Built once and shared by both linear-phase band-split cases, which differ only in type id.
    const auto linearPhase = with<DataModelBandSplitDevice> ([] (auto& d) { d.getLinearPhase().committedValue = true; });
    // An empty Configure, named so that the table rows read alike; it sets nothing.
    const UnitRig::Configure defaults;
    const auto filterType = [] (int type)
    { return with<DataModelMultimodeFilterDevice> ([type] (auto& d) { d.getFilterType().committedValue = type; }); };
    const auto vowelize = with<DataModelFormantFilterDevice> ([] (auto& d) { d.getCharacter().committedValue = 1; });
    const auto splashing = with<DataModelSplashFilterDevice> ([] (auto& d) { d.getGain().gain.committedValue = 12.0f; });

    struct Case
    {
        const char* name;
        int typeId;
        UnitRig::Configure configure;
        Mode mode;
    };

    // Each band-split type id is paired with minimum and linear phase, both moving. The multimode
    // filter pairs its lowPass24 and vintageLowPass24 types with steady and moving modes.
    const Case cases[] {
        { "QuadBandSplit/minimumPhaseMoving", 3200, defaults, Mode::moving },
        { "QuadBandSplit/linearPhaseMoving", 3200, linearPhase, Mode::moving },
        { "SixBandSplit/minimumPhaseMoving", 3250, defaults, Mode::moving },
        { "SixBandSplit/linearPhaseMoving", 3250, linearPhase, Mode::moving },
        { "MultiFilter/stateVariableLP24", 4000, filterType (DataModelMultimodeFilterDevice::lowPass24), Mode::steady },
        { "MultiFilter/stateVariableLP24Moving", 4000, filterType (DataModelMultimodeFilterDevice::lowPass24), Mode::moving },
        { "MultiFilter/ladderLP24", 4000, filterType (DataModelMultimodeFilterDevice::vintageLowPass24), Mode::steady },
        { "MultiFilter/ladderLP24Moving", 4000, filterType (DataModelMultimodeFilterDevice::vintageLowPass24), Mode::moving },
        { "VowelFilter/talkbox", 4050, defaults, Mode::steady },
        { "VowelFilter/vowelize", 4050, vowelize, Mode::steady },
        { "Splash/surfaceAndFrames", 4060, splashing, Mode::steady },
        { "Tone", 4080, defaults, Mode::steady },
        { "Tone/moving", 4080, defaults, Mode::moving },
    };

    // Thirteen cases give thirteen benchmarks, each name ending in "/48k".
    for (const auto& c : cases)
        benchmark::RegisterBenchmark ((juce::String (c.name) + "/48k").toRawUTF8(), unitPerSample, c.typeId, 48000.0, c.mode, c.configure);

    return true;
}();
} // namespace
