/*
 * Checks the MIDI modulation sources, which fall into two groups. The controller and pitch-bend
 * units read the engine context's MIDI tables each sample and glide toward them. The velocity,
 * gate and key units take their value straight from note commands. Each uses the runtime fixture;
 * clearIo makes the next sample land on the target instead of gliding, and publish copies the
 * output to the document.
 */
#include "engine/units/RuntimeModSourceFixture.h"

#include "catalogue/sources/DataModelMidiModSources.h"
#include "units/sources/SynthMidiModSources.h"

#include <gtest/gtest.h>

namespace tarvex::test
{
TEST (SynthMidiModSources, ControllerSourceReadsTheClampedControllerNumber)
{
    RuntimeControlSource<DataModelMidiCCModSource, SynthMidiCCModSource> cc (2200);
    cc.context.setMidiController (1, 64);
    cc.context.setMidiController (127, 127);

    cc.block();
    EXPECT_NEAR (cc.sample(), 64.0f / 127.0f, 1e-7f); // "ccidx" 1 by default

    // 200 clamps to 127, whose stored value 127 reads as 1.0.
    cc.source.getControllerNumber().committedValue = 200;
    cc.block();
    // Without clearIo the output would glide up from 64/127 instead of landing on 1.0.
    cc.runtime.clearIo();
    EXPECT_EQ (cc.sample(), 1.0f);

    // The table is read every sample.
    cc.context.setMidiController (127, 0);
    // One glide step toward 0: 1 − 256/48000 ≈ 0.99467.
    EXPECT_NEAR (cc.sample(), 1.0f - 256.0f / 48000.0f, 1e-6f);

    cc.publish();
    EXPECT_EQ (cc.source.outputValue, cc.runtime.modulationOutputs[0]);
}

TEST (SynthMidiModSources, PitchBendIsZeroUntilTheWheelMovesThenFollowsIt)
{
    RuntimeControlSource<DataModelMidiPitchBendModSource, SynthMidiPitchBendModSource> bend (2100);
    // With no wheel message yet, the output is 0 even before any block.
    EXPECT_EQ (bend.sample(), 0.0f);

    bend.context.setPitchWheel (8192);
    bend.runtime.clearIo();
    EXPECT_NEAR (bend.sample(), 3.0518e-5f, 1e-7f);

    bend.context.setPitchWheel (16383);
    // At 256/48000 per sample, 5000 samples are about 27 time constants, so the glide has settled.
    EXPECT_NEAR (bend.run (5000), 0.5f, 1e-5f);
}

TEST (SynthMidiModSources, NoteSourcesFollowTheirVoicesNotes)
{
    RuntimeControlSource<DataModelMidiVelocityModSource, SynthMidiVelocityModSource> velocity (2000);
    RuntimeControlSource<DataModelMidiGateModSource, SynthMidiGateModSource> gate (2300);
    RuntimeControlSource<DataModelMidiKeyModSource, SynthMidiKeyModSource> key (2050);

    const NoteValues note { 69, 0.8f, 440.0 };
    // Note commands set the outputs directly; no sample has to run.
    velocity.note (CommandIndex::noteOn, note);
    gate.note (CommandIndex::noteOn, note);
    key.note (CommandIndex::updateKey, note);

    EXPECT_EQ (velocity.runtime.modulationOutputs[0], 0.8f);
    EXPECT_EQ (gate.runtime.modulationOutputs[0], 1.0f);
    // 0.5433 ≈ 69 / 127.
    EXPECT_NEAR (key.runtime.modulationOutputs[0], 0.5433f, 1e-4f);

    velocity.note (CommandIndex::noteOff, note);
    gate.note (CommandIndex::noteOff, note);
    // Velocity holds through note-off; only resetState clears it.
    EXPECT_EQ (velocity.runtime.modulationOutputs[0], 0.8f);
    EXPECT_EQ (gate.runtime.modulationOutputs[0], 0.0f);

    velocity.note (CommandIndex::resetState);
    EXPECT_EQ (velocity.runtime.modulationOutputs[0], 0.0f);

    key.publish();
    EXPECT_EQ (key.source.outputValue, key.runtime.modulationOutputs[0]);
}
} // namespace tarvex::test
