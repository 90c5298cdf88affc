#include "catalogue/DeviceFactory.h"
#include "catalogue/delays/DataModelFixedDelayDevice.h"
#include "catalogue/delays/DataModelGrainDelayDevice.h"
#include "catalogue/delays/DataModelMultitapDelayDevice.h"
#include "catalogue/delays/DataModelRepeaterDevice.h"
#include "catalogue/delays/DataModelTapeDelayDevice.h"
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

// One delay device's runtime unit at 48 kHz on white noise, configured by the case, driven as
// the command lists drive unmodulated targets: per block the targets' update and process and
// the unit's update, then the samples.
struct DelayRig
{
    DelayRig (int typeId, const std::function<void (DataModelDeviceBase&)>& configure)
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
            runCommand (*unit, CommandIndex::process);
        }
    }

    EngineContext context;
    DataModelDeviceBase::Ptr document;
    std::unique_ptr<SynthUnitBase> unit;
    std::vector<float> noise = std::vector<float> (4096);
    size_t position = 0;
};

void delayPerSample (benchmark::State& state, int typeId, std::function<void (DataModelDeviceBase&)> configure)
{
    const juce::ScopedNoDenormals noDenormals;
    DelayRig rig (typeId, configure);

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
    const auto tape = [] (int type) { return with<DataModelTapeDelayDevice> ([type] (auto& d) { d.getFilterType().setValue (type); d.getFeedback().generic.setValue (0.5f); }); };
    const auto multitap = [] (int mode)
    {
        return with<DataModelMultitapDelayDevice> ([mode] (auto& d)
        {
            for (int i = 0; i < 6; ++i)
                d.addTap (0.1f * (float) (i + 1), 0.2f * (float) i - 0.5f);
            d.getFeedbackMode().setValue (mode);
            d.getDamping().generic.setValue (0.3f);
        });
    };

    const std::tuple<const char*, int, std::function<void (DataModelDeviceBase&)>> cases[] {
        { "TapeDelay/LP24", 5000, tape (2) },
        { "TapeDelay/VintageLP24", 5000, tape (8) },
        { "ShiftDelay", 5010, [] (DataModelDeviceBase&) {} },
        { "Repeater/looping", 5100, with<DataModelRepeaterDevice> ([] (auto& d) { d.getTrigger().switchValue.setValue (1.0f); }) },
        { "FixedDelay/10ms", 5200, with<DataModelFixedDelayDevice> ([] (auto& d) { d.getDelayTime().setValue (10.0f); }) },
        { "MultitapDelay/8taps/Normal", 5300, multitap (0) },
        { "MultitapDelay/8taps/Wide", 5300, multitap (1) },
        { "MultitapDelay/8taps/Spread", 5300, multitap (2) },
        { "GrainDelay/rate100", 5400, with<DataModelGrainDelayDevice> ([] (auto& d) { d.getRate().generic.setValue (100.0f); d.getPitch().generic.setValue (7.0f); }) },
    };

    for (const auto& [name, typeId, configure] : cases)
        benchmark::RegisterBenchmark ((juce::String (name) + "/48k").toRawUTF8(), delayPerSample, typeId, configure);

    return true;
}();
} // namespace
