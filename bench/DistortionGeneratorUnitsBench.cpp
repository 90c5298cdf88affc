/*
 * Registers the distortion and generator benchmarks. Each case runs through the shared per-sample
 * rig in steady mode at both 48 and 192 kHz, with an optional callback that writes committed
 * values into the unit's data model.
 */
#include "UnitBenchRig.h"

#include "catalogue/generators/DataModelCrackleDevice.h"
#include "catalogue/generators/DataModelNoiseDevice.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace tarvex;
using namespace tarvex::bench;

const bool registered = []
{
    const auto noiseType = [] (int type) { return with<DataModelNoiseDevice> ([type] (auto& d) { d.getNoiseType().committedValue = type; }); };
    // Both interval bounds get the same value, which pins the range to a single interval. 0.001
    // therefore asks for one every millisecond.
    const auto crackleEvery = [] (float seconds)
    {
        return with<DataModelCrackleDevice> ([seconds] (auto& d)
        {
            d.getMinimumInterval().committedValue = seconds;
            d.getMaximumInterval().committedValue = seconds;
        });
    };

    struct Case
    {
        const char* name;
        int typeId;
        UnitRig::Configure configure;
    };

    const Case cases[] {
        { "Waveshaper", 1700, {} },
        { "VariDrive", 1800, {} },
        { "Decimator", 1900, {} },
        { "Sine", 2000, {} },
        { "Noise/white", 2010, noiseType (0) },
        { "Noise/pink", 2010, noiseType (1) },
        { "Noise/retro", 2010, noiseType (2) },
        { "SawSquare", 2020, {} },
        { "Crackle/defaults", 2030, {} },
        { "Crackle/every1ms", 2030, crackleEvery (0.001f) },
    };

    // The name's rate suffix is the rate in whole kHz: 48000 gives "48k" and 192000 gives "192k".
    for (const auto& c : cases)
        for (const double rate : { 48000.0, 192000.0 })
            benchmark::RegisterBenchmark ((juce::String (c.name) + "/" + juce::String ((int) rate / 1000) + "k").toRawUTF8(),
                                          unitPerSample, c.typeId, rate, Mode::steady, c.configure);

    return true;
}();
} // namespace
