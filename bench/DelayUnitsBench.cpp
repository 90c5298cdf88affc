/*
 * Registers the delay-unit benchmarks before main runs. Each case pairs a name and a unit type id
 * with a Configure callback, and every case runs through the shared per-sample rig at 48 kHz in
 * steady mode. The tape and multitap builders make one callback per variant, so the variants of a
 * unit share one type id and differ only in the values their callbacks set.
 */
#include "UnitBenchRig.h"

#include "catalogue/delays/DataModelFixedDelayDevice.h"
#include "catalogue/delays/DataModelGrainDelayDevice.h"
#include "catalogue/delays/DataModelMultitapDelayDevice.h"
#include "catalogue/delays/DataModelRepeaterDevice.h"
#include "catalogue/delays/DataModelTapeDelayDevice.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace tarvex;
using namespace tarvex::bench;

// The immediately invoked lambda runs the registrations during static initialisation; the bool
// exists only to give it a place to run.
const bool registered = []
{
    const auto tape = [] (int type)
    {
        return committed<DataModelTapeDelayDevice> ([type] (auto& d)
        {
            d.getFilterType().setValue (type);
            d.getFeedback().generic.setValue (0.5f);
        });
    };
    const auto multitap = [] (int mode)
    {
        return committed<DataModelMultitapDelayDevice> ([mode] (auto& d)
        {
            // Six taps: times rise from 0.1 to 0.6, and the second argument runs from -0.5 to 0.5
            // in steps of 0.2. So i = 0 gives (0.1, -0.5) and i = 5 gives (0.6, 0.5).
            for (int i = 0; i < 6; ++i)
                d.addTap (0.1f * (float) (i + 1), 0.2f * (float) i - 0.5f);
            d.getFeedbackMode().setValue (mode);
            d.getDamping().generic.setValue (0.3f);
        });
    };

    // An empty Configure, as for ShiftDelay, passes no callback to the rig.
    const std::tuple<const char*, int, UnitRig::Configure> cases[] {
        { "TapeDelay/LP24", 5000, tape (2) },
        { "TapeDelay/VintageLP24", 5000, tape (8) },
        { "ShiftDelay", 5010, {} },
        { "Repeater/looping", 5100, committed<DataModelRepeaterDevice> ([] (auto& d) { d.getTrigger().switchValue.setValue (1.0f); }) },
        { "FixedDelay/10ms", 5200, committed<DataModelFixedDelayDevice> ([] (auto& d) { d.getDelayTime().setValue (10.0f); }) },
        { "MultitapDelay/8taps/Normal", 5300, multitap (0) },
        { "MultitapDelay/8taps/Wide", 5300, multitap (1) },
        { "MultitapDelay/8taps/Spread", 5300, multitap (2) },
        { "GrainDelay/rate100", 5400, committed<DataModelGrainDelayDevice> ([] (auto& d)
                                                                           {
                                                                               d.getRate().generic.setValue (100.0f);
                                                                               d.getPitch().generic.setValue (7.0f);
                                                                           }) },
    };

    for (const auto& [name, typeId, configure] : cases)
        benchmark::RegisterBenchmark ((juce::String (name) + "/48k").toRawUTF8(), unitPerSample, typeId, 48000.0, Mode::steady, configure);

    return true;
}();
} // namespace
