/*
 * Registers benchmarks for modulation-effect units at 48 kHz, each built from its catalogue
 * document by type id and driven by the shared rig in steady mode. Each case pairs a name with a
 * configure step that sets committed values on the document before the unit is made, so one type
 * yields several variants.
 */
#include "UnitBenchRig.h"

#include "catalogue/modfx/DataModelCepstralWarpDevice.h"
#include "catalogue/modfx/DataModelChorusDevice.h"
#include "catalogue/modfx/DataModelCombFilterDevice.h"
#include "catalogue/modfx/DataModelPhaserDevice.h"
#include "catalogue/modfx/DataModelSpectralBlendDevice.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
using namespace tarvex;
using namespace tarvex::bench;

// Whole hops of both spectral units (256 and 128 samples at 48 kHz), so that their frame work is
// averaged over the samples of an iteration.
constexpr int blocksPerIteration = 16;

// An immediately invoked lambda initialises this flag, so the registrations happen at program
// start-up, before the benchmark runner starts.
const bool registered = []
{
    struct Case
    {
        juce::String name;
        int typeId;
        UnitRig::Configure configure;
    };

    std::vector<Case> cases {
        { "Flanger/feedback", 4100, with<DataModelCombFilterDevice> ([] (auto& d) { d.getFeedback().generic.committedValue = 0.7f; }) },
        { "Phaser/6-stages", 4200, with<DataModelPhaserDevice> ([] (auto& d) { d.getNumStages().committedValue = 6; }) },
        { "Chorus", 5500, with<DataModelChorusDevice> ([] (auto& d) { d.getSpread().committedValue = 0; }) },
        { "Chorus/spread", 5500, with<DataModelChorusDevice> ([] (auto& d) { d.getSpread().committedValue = 1; }) },
        { "Vocoder/Adaptive", 9500, with<DataModelSpectralBlendDevice> ([] (auto& d) { d.getMode().committedValue = 0; }) },
        { "Vocoder/Direct", 9500, with<DataModelSpectralBlendDevice> ([] (auto& d) { d.getMode().committedValue = 1; }) },
    };

    // Four cepstral warp variants, modes 0 to 3, named Timbre/mode-0 to Timbre/mode-3, all at warp
    // 0.5.
    for (int mode = 0; mode < 4; ++mode)
        cases.push_back ({ "Timbre/mode-" + juce::String (mode), 9520, with<DataModelCepstralWarpDevice> ([mode] (auto& d)
                          {
                              d.getWarpMode().committedValue = mode;
                              d.getWarp().generic.committedValue = 0.5f;
                          }) });

    // Each name becomes ModFxUnit/<name>/48000; with 16 blocks of 64 samples, one iteration covers
    // 1024 samples, which is four hops of 256 and eight of 128.
    for (const auto& c : cases)
        benchmark::RegisterBenchmark (("ModFxUnit/" + c.name + "/48000").toRawUTF8(), unitPerSampleOverBlocks, c.typeId, 48000.0,
                                      Mode::steady, c.configure, blocksPerIteration);

    return true;
}();
} // namespace
