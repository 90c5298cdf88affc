#include "catalogue/DeviceFactory.h"
#include "catalogue/pitch/DataModelFFTPitchDevice.h"
#include "catalogue/pitch/DataModelFrequencyShifterDevice.h"
#include "catalogue/pitch/DataModelOctaverDevice.h"
#include "catalogue/pitch/DataModelPhaseAlignDevice.h"
#include "catalogue/pitch/DataModelPitchShiftDevice.h"
#include "catalogue/pitch/DataModelSpectralWarpDevice.h"
#include "catalogue/pitch/DataModelVocalPitchDevice.h"
#include "datamodel/DataModelIds.h"
#include "runtime/EngineContext.h"
#include "runtime/SynthModTargetBase.h"
#include "runtime/SynthUnitBase.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <random>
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

// One pitch device's runtime unit at 48 kHz on white noise, configured by the case, driven as
// the command lists drive unmodulated targets: per block the targets' update and process and
// the unit's update, then the samples.
struct PitchRig
{
    PitchRig (int typeId, const std::function<void (DataModelDeviceBase&)>& configure)
        : document (createDevice (typeId, emptyTree()))
    {
        configure (*document);
        document->commitValueChanges();
        unit = document->createSynthUnit();
        context.setEngineRate (rate);
        unit->bind (context, nullptr, 0);
        unit->prepare (rate);
        runCommand (*unit, CommandIndex::initialise);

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
            runCommand (*target, CommandIndex::process);
        }

        runCommand (*unit, CommandIndex::update);

        for (int i = 0; i < blockSize; ++i)
        {
            const float x = noise[position];
            position = (position + 1) & (noise.size() - 1);
            unit->inputLeft[0] += x;
            unit->inputRight[0] += 0.5f * x;
            unit->inputLeft[1] += 0.7f * x; // the reference of the two-input types
            unit->inputRight[1] += 0.3f * x;
            runCommand (*unit, CommandIndex::process);
        }
    }

    EngineContext context;
    DataModelDeviceBase::Ptr document;
    std::unique_ptr<SynthUnitBase> unit;
    std::vector<float> noise = std::vector<float> (4096);
    size_t position = 0;
};

void pitchPerSample (benchmark::State& state, int typeId, std::function<void (DataModelDeviceBase&)> configure)
{
    const juce::ScopedNoDenormals noDenormals;
    PitchRig rig (typeId, configure);

    for (auto _ : state)
    {
        rig.block();
        benchmark::DoNotOptimize (rig.unit->outputLeft.data());
    }

    state.counters["per_sample"] = benchmark::Counter ((double) blockSize, benchmark::Counter::kIsIterationInvariantRate
                                                                               | benchmark::Counter::kInvert);
}

template <typename Device>
std::function<void (DataModelDeviceBase&)> with (std::function<void (Device&)> configure)
{
    return [configure] (DataModelDeviceBase& device) { configure (dynamic_cast<Device&> (device)); };
}

const bool registered = []
{
    const auto fftShift = [] (int quality, bool midSide)
    {
        return with<DataModelFFTPitchDevice> ([=] (auto& d)
        {
            d.getPitch().generic.setValue (7.0f);
            d.getQuality().setValue (quality);
            d.getMidSide().setValue (midSide);
        });
    };
    const auto pitchShift = [] (int algorithm, int size)
    {
        return with<DataModelPitchShiftDevice> ([=] (auto& d)
        {
            d.getPitch().generic.setValue (7.0f);
            d.getAlgorithm().setValue (algorithm);
            d.getAnalysisSize().setValue (size);
        });
    };
    const auto waveAlign = [] (int size) { return with<DataModelPhaseAlignDevice> ([size] (auto& d) { d.getAnalysisSize().setValue (size); }); };

    const std::tuple<const char*, int, std::function<void (DataModelDeviceBase&)>> cases[] {
        { "FreqShift/feedback", 6000, with<DataModelFrequencyShifterDevice> ([] (auto& d) { d.getShift().generic.setValue (120.0f); d.getFeedback().generic.setValue (0.5f); }) },
        { "FftShift/Low", 6010, fftShift (0, false) },
        { "FftShift/High", 6010, fftShift (1, false) },
        { "FftShift/High/MidSide", 6010, fftShift (1, true) },
        { "PitchShift/Granular/Snappy", 6015, pitchShift (0, 0) },
        { "PitchShift/Granular/Smooth", 6015, pitchShift (0, 1) },
        { "PitchShift/Spectral/Snappy", 6015, pitchShift (1, 0) },
        { "PitchShift/Spectral/Smooth", 6015, pitchShift (1, 1) },
        { "VoiceShift", 6020, with<DataModelVocalPitchDevice> ([] (auto& d) { d.getPitch().generic.setValue (5.0f); d.getFormants().generic.setValue (0.3f); }) },
        { "Warp/identity", 9510, [] (DataModelDeviceBase&) {} },
        { "SubOctaver/both", 6030, with<DataModelOctaverDevice> ([] (auto& d) { d.getSecondOctaveGain().gain.setValue (0.5f); }) },
        { "WaveAlign/Snappy", 11000, waveAlign (0) },
        { "WaveAlign/Smooth", 11000, waveAlign (1) },
    };

    for (const auto& [name, typeId, configure] : cases)
        benchmark::RegisterBenchmark ((juce::String (name) + "/48k").toRawUTF8(), pitchPerSample, typeId, configure);

    return true;
}();
} // namespace
