/*
 * Exercises SynthUnitBase through RecordingUnit, a subclass that logs each virtual operation and
 * registers one ParameterSmoother with the base. Each test drives the unit through run, which
 * calls one command-table slot with the instance pointer and a zeroed scratch buffer. The tests
 * cover how table slots map to virtual calls, the default ring sizes, and clearIo's reset of
 * ports, active rings and smoothers. They also cover how bind passes its context to registered
 * targets and smoothers, and check that running commands does no heap allocation.
 */
#include "runtime/EngineContext.h"
#include "runtime/SynthModTargetBase.h"
#include "runtime/SynthUnitBase.h"
#include "runtime/VoiceContext.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvex::test
{
namespace
{
    // A unit that records which of its operations ran, and follows one smoothed parameter.
    struct RecordingUnit : SynthUnitBase
    {
        RecordingUnit()
        {
            // Between clears the log holds at most eleven entries, well under 64, so push_back
            // does not allocate while allocations are counted.
            calls.reserve (64);
            // Registration is what lets clearIo restart the smoother and bind hand it the
            // context's coefficient.
            addSmoother (smoother);
        }

        // Chains to the base, whose initialise calls the virtual resetState, so the initialise
        // command logs both names.
        void initialise() override { calls.push_back ("initialise"); SynthUnitBase::initialise(); }
        void resetState() override { calls.push_back ("resetState"); }
        void update() override { calls.push_back ("update"); }
        // Port 0 carries the smoother's latest value, so tests read the glide from outputLeft[0].
        void process() override { calls.push_back ("process"); outputLeft[0] = smoother.step(); }
        void publish() override { calls.push_back ("publish"); }
        void noteOn() override { calls.push_back ("noteOn"); }
        void noteOff() override { calls.push_back ("noteOff"); }
        void updateKey() override { calls.push_back ("updateKey"); }
        void updateTempo() override { calls.push_back ("updateTempo"); }

        std::vector<const char*> calls;
        float gain = 0.0f;
        // Uses speed 2 to follow gain; bind sets speedCoefficient from
        // smoothingCoefficientForSpeed(2).
        ParameterSmoother smoother { 2, &gain };
    };

    void run (SynthCommandReceiver& receiver, int index)
    {
        // Static, so every run reuses one zeroed buffer and does not allocate.
        static const std::array<std::byte, 64> scratch {};
        receiver.commands[static_cast<size_t> (index)] (receiver.getInstanceData(), scratch.data());
    }
} // namespace

TEST (SynthUnitBase, CommandTableReachesEachOperation)
{
    RecordingUnit unit;

    // Indexed by command number: slot 0 is clearIo, slot 1 initialise, and so on up to slot 9,
    // updateTempo.
    const std::vector<std::string> expected[] {
        {}, // clearIo is not virtual
        { "initialise", "resetState" },
        { "resetState" },
        { "update" },
        { "process" },
        { "publish" },
        { "noteOn" },
        { "noteOff" },
        { "updateKey" },
        { "updateTempo" }
    };

    for (int index = 0; index < CommandIndex::count; ++index)
    {
        ASSERT_NE (unit.commands[static_cast<size_t> (index)], nullptr) << index;
        unit.calls.clear();
        run (unit, index);
        EXPECT_EQ (std::vector<std::string> (unit.calls.begin(), unit.calls.end()), expected[index]) << "command " << index;
    }

    SynthUnitBase plain;
    // A unit with no overrides reports itself active and passes its own address as instance data.
    EXPECT_TRUE (plain.isActive());
    EXPECT_EQ (plain.getInstanceData(), static_cast<void*> (&plain));
}

TEST (SynthUnitBase, StartsClearedWithAStereoFirstRingAndUnbound)
{
    const SynthUnitBase unit;

    // Port 0's audio ring is stereo, every other ring is mono, and every audio ring holds one
    // frame until resized.
    EXPECT_EQ (unit.audioHistory[0].getNumChannels(), 2);
    for (size_t port = 1; port < SynthUnitBase::numPorts; ++port)
        EXPECT_EQ (unit.audioHistory[port].getNumChannels(), 1);
    for (const auto& ring : unit.modulationHistory)
        EXPECT_EQ (ring.getNumChannels(), 1);
    for (const auto& ring : unit.audioHistory)
        EXPECT_EQ (ring.getCapacity(), 1);

    EXPECT_EQ (unit.context, nullptr);
    EXPECT_EQ (unit.voiceContext, nullptr);
    EXPECT_FALSE (unit.prepared);
    EXPECT_GE (unit.modTargets.capacity(), 16u);
    EXPECT_TRUE (unit.getActiveRings().empty());
}

TEST (SynthUnitBase, UnboundUnitProcessesWithItsSmoothersLandingOnTheirTargets)
{
    RecordingUnit unit;
    // Unbound, the smoother has no context, yet with smoothing enabled each step still lands
    // exactly on the new gain.
    unit.smoother.setSmoothingEnabled (true);

    for (const float gain : { 0.5f, 0.25f, 1.0f })
    {
        unit.gain = gain;
        run (unit, CommandIndex::process);
        EXPECT_EQ (unit.outputLeft[0], gain);
    }
}

TEST (SynthUnitBase, ClearIoZeroesThePortsTheActiveRingsAndRestartsSmoothers)
{
    EngineContext context;
    context.setEngineRate (48000.0);
    RecordingUnit unit;
    unit.bind (context, nullptr, 0);

    unit.audioHistory[1].resize (15, 2, false);
    unit.modulationHistory[2].resize (15, 1, false);
    unit.audioHistory[3].resize (15, 1, false); // sized, but not read by this build
    unit.addActiveRing (unit.audioHistory[1]);
    unit.addActiveRing (unit.modulationHistory[2]);
    // Adding the same ring twice keeps a single entry, so the list holds two rings.
    unit.addActiveRing (unit.audioHistory[1]);
    EXPECT_EQ (unit.getActiveRings().size(), 2u);

    for (auto* ring : { &unit.audioHistory[1], &unit.modulationHistory[2], &unit.audioHistory[3] })
    {
        // Writes 1 at the advanced write index (index 1, as checked below) in both channels of
        // each ring.
        ring->channel0[ring->advanceWriteIndex()] = 1.0f;
        ring->channel1[ring->writeIndex] = 1.0f;
    }

    for (size_t port = 0; port < SynthUnitBase::numPorts; ++port)
        unit.outputLeft[port] = unit.outputRight[port] = unit.inputLeft[port] = unit.inputRight[port]
            = unit.outputPeaks[port] = unit.inputPeaks[port] = 1.0f;
    unit.modulationOutputs.fill (1.0f);

    unit.gain = 1.0f;
    run (unit, CommandIndex::process);
    unit.gain = 0.0f;
    // After a step to 1, the target 0 starts a glide, so the smoother is mid-ramp when clearIo
    // runs.
    run (unit, CommandIndex::process); // gliding now, far from 0

    {
        // clearIo has to zero everything without touching the heap.
        quorvane::test::AllocationCounter counter;
        run (unit, CommandIndex::clearIo);
        EXPECT_EQ (counter.allocations(), 0);
    }

    for (const auto* ports : { &unit.outputLeft, &unit.outputRight, &unit.inputLeft, &unit.inputRight, &unit.outputPeaks, &unit.inputPeaks })
        for (const float x : *ports)
            ASSERT_EQ (x, 0.0f);
    for (const float x : unit.modulationOutputs)
        ASSERT_EQ (x, 0.0f);

    // Clearing an active ring rewinds its write index to 0 and zeroes both channels.
    EXPECT_EQ (unit.audioHistory[1].writeIndex, 0);
    EXPECT_EQ (unit.audioHistory[1].channel0[1], 0.0f);
    EXPECT_EQ (unit.audioHistory[1].channel1[1], 0.0f);
    EXPECT_EQ (unit.modulationHistory[2].channel0[1], 0.0f);
    EXPECT_EQ (unit.audioHistory[3].channel0[1], 1.0f) << "rings outside the build are left alone";

    // The smoother's next step lands on its target; the one after glides at its speed again.
    unit.gain = 0.6f;
    // The restarted smoother jumps straight to the new target, 0.6.
    run (unit, CommandIndex::process);
    EXPECT_EQ (unit.outputLeft[0], 0.6f);
    unit.gain = 0.0f;
    run (unit, CommandIndex::process);
    // 0.6 - 0.6 * 100 / 48000 = 0.59875, one step of the glide from 0.6 toward 0 at 48000 Hz.
    EXPECT_FLOAT_EQ (unit.outputLeft[0], 0.6f - 0.6f * 100.0f / 48000.0f);
}

TEST (SynthUnitBase, BindingReachesTheTargetsAndSmoothers)
{
    EngineContext context;
    VoiceContext voice;
    RecordingUnit unit;
    // Targets at 0 and 2 leave slot 1 null, so bind has to pass over that hole.
    SynthModTargetBase first (&unit, 0), third (&unit, 2);
    ASSERT_EQ (unit.modTargets.size(), 3u);
    EXPECT_EQ (unit.modTargets[1], nullptr);

    unit.bind (context, &voice, 3);

    EXPECT_EQ (unit.context, &context);
    EXPECT_EQ (unit.voiceContext, &voice);
    EXPECT_EQ (unit.voiceIndex, 3);
    for (const auto* target : { &first, &third })
    {
        EXPECT_EQ (target->context, &context);
        EXPECT_EQ (target->voiceContext, &voice);
    }
    EXPECT_EQ (unit.smoothers.getContext(), &context);
    EXPECT_EQ (unit.smoother.speedCoefficient, context.smoothingCoefficientForSpeed (2));

    // Rebinding with no voice clears the targets' voice pointer too.
    unit.bind (context, nullptr, 0); // a shared instance has no voice
    EXPECT_EQ (first.voiceContext, nullptr);
}

TEST (SynthUnitBase, RunningCommandsNeverAllocates)
{
    EngineContext context;
    context.setEngineRate (96000.0);
    RecordingUnit unit;
    unit.bind (context, nullptr, 0);
    // Sizing the ring happens before counting starts, so only the commands themselves are
    // measured.
    unit.audioHistory[0].resize (63, 2, false);
    unit.addActiveRing (unit.audioHistory[0]);

    quorvane::test::AllocationCounter counter;
    for (int block = 0; block < 4; ++block)
    {
        unit.calls.clear();
        // Each block runs clearIo, update, updateTempo, four process calls, publish, noteOn,
        // noteOff, updateKey and resetState.
        for (const int index : { 0, 3, 9, 4, 4, 4, 4, 5, 6, 7, 8, 2 })
            run (unit, index);
    }
    EXPECT_EQ (counter.allocations(), 0);
}
} // namespace tarvex::test
