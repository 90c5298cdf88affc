/*
 * Checks the fixed bus units at two levels: as document units, where each of the nine reports its
 * name, voice sharing, command flags, ports and latency, makes its runtime class and is wired into
 * a state by assignTo; and as runtime units, where the voice gain bus scales by the modulation
 * routed to it, mix and input buses pass port one, and the output bus mixes wet and dry by
 * smoothed host gains with an optional auto fade. The OutputBus helper sets up a bound output bus,
 * and its mix writes both input ports, processes, then reads the mix.
 */
#include "runtime/EngineContext.h"
#include "runtime/RuntimeBusUnits.h"
#include "runtime/RuntimeState.h"
#include "runtime/SynthAudioBus.h"
#include "runtime/SynthCommandList.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

namespace tarvex::test
{
namespace
{
    template <typename Synth>
    bool makesUnitOf (DataModelUnitBase& unit)
    {
        // The created unit is a temporary that dies at the end of this statement; only its dynamic
        // type is checked.
        return dynamic_cast<Synth*> (unit.createSynthUnit().get()) != nullptr;
    }

    // A bound output bus at 48 kHz with its smoothers restarted, so their first step lands on the
    // targets the update took from the host values.
    struct OutputBus
    {
        explicit OutputBus (const HostValues& values = {})
        {
            // Order matters: rate and host values go in before bind and update, so update takes
            // its targets from these values; clearIo then zeroes the ports so the first mix sees
            // only what it writes.
            context.setEngineRate (48000.0);
            context.hostValues = values;
            bus.bind (context, nullptr, 0);
            bus.update();
            bus.clearIo();
        }

        // Index 0 is the wet pair (port one), index 1 the dry pair (port two); loudestVoiceGain
        // feeds the auto fade case.
        SynthAudioOutputBus::StereoSample mix (float wetLeft, float wetRight, float dryLeft, float dryRight, float loudestVoiceGain = 0.0f)
        {
            bus.inputLeft[0] = wetLeft;
            bus.inputRight[0] = wetRight;
            bus.inputLeft[1] = dryLeft;
            bus.inputRight[1] = dryRight;
            bus.process();
            return bus.mixOutput (loudestVoiceGain);
        }

        EngineContext context;
        SynthAudioOutputBus bus;
    };
} // namespace

TEST (BusUnits, TheNineFixedBusesAnswerTheBuilderAsBusesDo)
{
    const RuntimeBusUnits buses;

    struct Expected
    {
        DataModelUnitBase* unit;
        const char* name;
        bool shared, resettable, updates;
    };

    const Expected expected[] {
        { buses.stereoIn.get(), "Stereo In Bus", true, false, false },
        { buses.sideChainIn.get(), "Sidechain In Bus", true, false, false },
        { buses.stereoOut.get(), "Stereo Out Bus", true, false, true },
        { buses.auditionOut.get(), "Audition Out Bus", true, false, true },
        { buses.voiceMain.get(), "Voice Main Bus", false, true, false },
        { buses.mixBuses[0].get(), "Mix Bus 1", false, false, false },
        { buses.mixBuses[1].get(), "Mix Bus 2", false, false, false },
        { buses.mixBuses[2].get(), "Mix Bus 3", false, false, false },
        { buses.mixBuses[3].get(), "Mix Bus 4", false, false, false },
    };

    // hasProcess asks for a state; one built with 4 serves every bus here.
    const RuntimeState state (4);

    for (const auto& e : expected)
    {
        SCOPED_TRACE (e.name);
        auto& unit = *e.unit;
        EXPECT_EQ (unit.getTypeName(), e.name);
        EXPECT_EQ (unit.getNameValue().getValueVar().toString(), e.name);
        EXPECT_EQ (unit.getNameValue().committedValue, e.name);
        EXPECT_TRUE (unit.getTypeCategory().isEmpty());
        EXPECT_TRUE (unit.getTypeDescription().isEmpty());
        EXPECT_EQ (unit.isSharedAcrossVoices(), e.shared);
        EXPECT_EQ (unit.hasResettableState(), e.resettable);
        EXPECT_EQ (unit.hasUpdateCommand(), e.updates);
        EXPECT_TRUE (unit.hasProcess (state));

        // None of the buses asks for note, key or tempo events, publishes, clamps or tracks peaks.
        for (const bool answer : { unit.receivesNoteOn(), unit.receivesNoteOff(), unit.receivesKey(), unit.receivesTempo(),
                                   unit.publishesToUi(), unit.clampsOutputs(), unit.tracksOutputPeaks() })
            EXPECT_FALSE (answer);

        // All eight ports report no connection and two channels, in both directions.
        for (int port = 0; port < 8; ++port)
        {
            EXPECT_EQ (unit.getInputConnection (port), PortConnection::none);
            EXPECT_EQ (unit.getOutputConnection (port), PortConnection::none);
            EXPECT_EQ (unit.getInputPortChannels (port), 2);
            EXPECT_EQ (unit.getOutputPortChannels (port), 2);
        }

        EXPECT_EQ (unit.getLatencySamples (48000.0), 0.0);
    }

    // Each runtime bus class is checked on one of the buses that should make it.
    EXPECT_TRUE (makesUnitOf<SynthAudioInputBus> (*buses.stereoIn));
    EXPECT_TRUE (makesUnitOf<SynthAudioOutputBus> (*buses.auditionOut));
    EXPECT_TRUE (makesUnitOf<SynthAudioGainBus> (*buses.voiceMain));
    EXPECT_TRUE (makesUnitOf<SynthAudioBus> (*buses.mixBuses[2]));

    // The input buses report the latency the builder stores in them.
    buses.sideChainIn->latencySamples = 64.0;
    EXPECT_EQ (buses.sideChainIn->getLatencySamples (96000.0), 64.0);

    // assignTo copies each bus pointer into the state's matching field; the builder fixtures
    // depend on this wiring.
    RuntimeState requested (4);
    buses.assignTo (requested);
    EXPECT_EQ (requested.stereoInBus, buses.stereoIn.get());
    EXPECT_EQ (requested.sideChainInBus, buses.sideChainIn.get());
    EXPECT_EQ (requested.stereoOutBus, buses.stereoOut.get());
    EXPECT_EQ (requested.auditionOutBus, buses.auditionOut.get());
    EXPECT_EQ (requested.voiceMainBus, buses.voiceMain.get());
    for (size_t k = 0; k < 4; ++k)
        EXPECT_EQ (requested.mixBuses[k], buses.mixBuses[k].get());
}

TEST (BusUnits, TheVoiceGainIsExactlyTheModulationRoutedToIt)
{
    // The gain bus unit exposes exactly one modulation target, type id 10000, named DirectGain and
    // not shown in the UI.
    RuntimeAudioGainBusUnit document ("Voice Main Bus", false);
    auto& documentTarget = document.getGainTarget();
    ASSERT_EQ (document.getModTargets().size(), 1u);
    EXPECT_EQ (document.getModTargets()[0], &documentTarget);
    EXPECT_EQ (documentTarget.getTargetTypeId(), 10000);
    EXPECT_EQ (documentTarget.getNameValue().getValueVar().toString(), "DirectGain");
    EXPECT_FALSE (documentTarget.publishesToUi());

    SynthAudioGainBus bus;
    ASSERT_EQ (bus.modTargets.size(), 1u);
    EXPECT_EQ (bus.modTargets[0], &bus.gainTarget);

    // Nothing routed: the voice is silent.
    bus.inputLeft[0] = 0.8f;
    bus.inputRight[0] = -0.4f;
    // The target runs before the bus, the same order the command list below keeps; with nothing
    // routed its sum stays 0, so the gain is 0.
    bus.gainTarget.process();
    bus.process();
    EXPECT_EQ (bus.lastGain, 0.0f);
    // Zero gain silences the output, and the bus clears its input after reading it.
    EXPECT_EQ (bus.outputLeft[0], 0.0f);
    EXPECT_EQ (bus.inputLeft[0], 0.0f);

    // An envelope routed to the gain, unscaled.
    SynthUnitBase envelope;
    SynthCommandList sample;
    // Envelope modulation output 0 into the bus's target 0 with no amount pointer, so the value
    // arrives unscaled.
    sample.addModulationRoute (envelope, 0, bus, 0, nullptr, 0);
    sample.addUnitCommand (bus.gainTarget, CommandIndex::process);
    sample.addUnitCommand (bus, CommandIndex::process);

    envelope.modulationOutputs[0] = 0.5f;
    bus.inputLeft[0] = 0.8f;
    bus.inputRight[0] = -0.4f;
    sample.run();
    // Worked: 0.8 × 0.5 = 0.4 and -0.4 × 0.5 = -0.2; the target's sum reads 0 afterwards, so it is
    // consumed each sample.
    EXPECT_EQ (bus.lastGain, 0.5f);
    EXPECT_FLOAT_EQ (bus.outputLeft[0], 0.4f);
    EXPECT_FLOAT_EQ (bus.outputRight[0], -0.2f);
    EXPECT_EQ (bus.gainTarget.modulationSum, 0.0f);

    // resetState drops the last gain back to 0.
    bus.resetState();
    EXPECT_EQ (bus.lastGain, 0.0f);
}

TEST (BusUnits, MixAndInputBusesPassPortOne)
{
    SynthAudioBus mix;
    mix.inputLeft[0] = 0.3f;
    mix.inputRight[0] = 0.6f;
    mix.process();
    EXPECT_EQ (mix.outputLeft[0], 0.3f);
    EXPECT_EQ (mix.outputRight[0], 0.6f);
    // The mix bus clears its input after copying, so an unrouted next sample comes out silent.
    EXPECT_EQ (mix.inputLeft[0], 0.0f);

    // The engine processor overwrites an input bus every sample; the bus leaves it alone.
    SynthAudioInputBus input;
    input.inputLeft[0] = 0.3f;
    input.inputRight[0] = 0.6f;
    input.process();
    EXPECT_EQ (input.outputRight[0], 0.6f);
    EXPECT_EQ (input.inputLeft[0], 0.3f);
}

TEST (BusUnits, OutputMixFollowsTheHostGains)
{
    {
        // Defaults (wet 1, dry 0, out 1): the wet input exactly.
        OutputBus out;
        const auto mixed = out.mix (0.25f, -0.5f, 0.9f, 0.9f);
        EXPECT_EQ (mixed.left, 0.25f);
        EXPECT_EQ (mixed.right, -0.5f);
        EXPECT_EQ (out.bus.outputLeft[1], 0.9f); // the dry signal on output port 2
        EXPECT_EQ (out.bus.inputLeft[1], 0.0f);

        // The wet input is consumed by the mix.
        EXPECT_EQ (out.bus.inputLeft[0], 0.0f);
        EXPECT_EQ (out.bus.mixOutput (0.0f).left, 0.0f);
    }
    {
        // Wet 0, dry 1: the dry path.
        HostValues values;
        values.wetGain = 0.0f;
        values.dryGain = 1.0f;
        OutputBus out (values);
        const auto mixed = out.mix (0.25f, -0.5f, 0.125f, -0.75f);
        EXPECT_EQ (mixed.left, 0.125f);
        EXPECT_EQ (mixed.right, -0.75f);
    }
    {
        // Everything scaled by the output gain; a mono output averages the channels.
        HostValues values;
        values.wetGain = 0.5f;
        values.dryGain = 0.25f;
        values.outputGain = 0.8f;
        OutputBus out (values);
        const auto mixed = out.mix (0.4f, 0.2f, 0.8f, -0.4f);
        // Worked: left 0.2 + 0.2 = 0.4, right 0.1 - 0.1 = 0; times the output gain 0.8 gives 0.32
        // and 0, and mono 0.16.
        const float left = 0.5f * 0.4f + 0.25f * 0.8f, right = 0.5f * 0.2f + 0.25f * -0.4f;
        EXPECT_FLOAT_EQ (mixed.left, left * 0.8f);
        EXPECT_FLOAT_EQ (mixed.right, right * 0.8f);
        EXPECT_FLOAT_EQ (mixed.mono(), (left + right) * 0.5f * 0.8f);
    }
}

TEST (BusUnits, OutputGainsGlideAtTheFastestSmoothingSpeed)
{
    OutputBus out;
    // This first mix lands the restarted smoothers on their targets, so the glide below starts
    // from wet 1.
    out.mix (1.0f, 1.0f, 0.0f, 0.0f);

    out.context.hostValues.wetGain = 0.0f;
    out.bus.update();

    // One-pole step per sample: each gain moves k = 256 / 48000 ≈ 0.00533 of the way to its new
    // target, so the first sample after wet drops to 0 gives 1 - 0.00533 ≈ 0.99467.
    const float k = 256.0f / 48000.0f;
    float expected = 1.0f;
    for (int n = 0; n < 4; ++n)
    {
        expected += (0.0f - expected) * k;
        EXPECT_FLOAT_EQ (out.mix (1.0f, 1.0f, 0.0f, 0.0f).left, expected) << n;
    }
}

TEST (BusUnits, AutoFadeBlendsFromTheUnscaledDrySignalByTheLoudestVoice)
{
    HostValues values;
    values.dryGain = 0.5f;
    OutputBus out (values);
    out.context.autoFade = true;

    // Every voice silent: the dry signal unscaled, whatever the dry gain.
    auto mixed = out.mix (0.3f, 0.3f, 0.8f, -0.6f, 0.0f);
    EXPECT_FLOAT_EQ (mixed.left, 0.8f);
    EXPECT_FLOAT_EQ (mixed.right, -0.6f);

    // Halfway: between the dry signal and the full mix.
    mixed = out.mix (0.3f, 0.3f, 0.8f, -0.6f, 0.5f);
    // Worked: the full mix is wet 0.3 + dry 0.5 × 0.8 = 0.7; halfway from the dry 0.8 that gives
    // 0.8 + (0.7 - 0.8) × 0.5 = 0.75.
    EXPECT_FLOAT_EQ (mixed.left, 0.8f + ((0.3f + 0.4f) - 0.8f) * 0.5f);
}

TEST (BusUnits, WetSignalRoutedBeforeTheBusRunsReachesTheOutput)
{
    // In mono voicing the devices feeding the engine output run before the bus in the same sample.
    OutputBus out;
    SynthUnitBase device;
    SynthCommandList sample;
    // The device's output port one is routed into the bus's wet input, and the bus's process
    // follows in the same list.
    sample.addAudioRoute (device, 0, out.bus, 0, 0);
    sample.addUnitCommand (out.bus, CommandIndex::process);

    // The counter spans routing, processing and mixing over four samples; none of them may
    // allocate.
    const quorvane::test::AllocationCounter counter;
    for (int n = 1; n <= 4; ++n)
    {
        device.outputLeft[0] = 0.1f * (float) n;
        device.outputRight[0] = -0.1f * (float) n;
        sample.run();
        const auto mixed = out.bus.mixOutput (0.0f);
        // Each sample's value reaches the mix in that same sample, so the route is not a sample
        // late.
        EXPECT_FLOAT_EQ (mixed.left, 0.1f * (float) n);
        EXPECT_FLOAT_EQ (mixed.right, -0.1f * (float) n);
    }
    EXPECT_EQ (counter.allocations(), 0);
}
} // namespace tarvex::test
