/*
 * Tests the curve source, which plays its drawn curve once per trigger over a set duration, scales
 * it by depth and rests on the curve's last point. CurveEnvelope commits the default curve, a line
 * falling from 1 to 0 over 1 s at 48 kHz; playPosition publishes first and then reads the curve's
 * play position from the data model. The tests cover resting and retriggering, the release trigger
 * and tempo-synced durations.
 */
#include "engine/units/RuntimeModSourceFixture.h"

#include "catalogue/sources/DataModelCurveModSource.h"
#include "runtime/TransportInfo.h"
#include "units/sources/SynthCurveModSource.h"

#include <gtest/gtest.h>

namespace tarvex::test
{
namespace
{
// At 48 kHz with the default falling line over 1 s, committed as the first value pass leaves it.
struct CurveEnvelope : RuntimeControlSource<DataModelCurveModSource, SynthCurveModSource>
{
    // Type id 150; the curve is committed so that the block hands it to the runtime.
    CurveEnvelope() : RuntimeControlSource (150)
    {
        source.getCurve().commitValueChanges();
        block();
    }

    float playPosition()
    {
        publish();
        return source.getCurve().playPosition;
    }
};
} // namespace

TEST (SynthCurveModSource, RestsAtItsEndAndPlaysOncePerNoteOn)
{
    CurveEnvelope curve;
    EXPECT_EQ (curve.sample(), 0.0f); // untriggered: the curve's end times the depth
    EXPECT_EQ (curve.playPosition(), 1.0f);

    for (int note = 0; note < 2; ++note)
    {
        curve.note (CommandIndex::noteOn);
        EXPECT_EQ (curve.sample(), 1.0f);
        EXPECT_NEAR (curve.run (24000), 0.5f, 1.0e-6f); // sample 24000
        EXPECT_NEAR (curve.playPosition(), 0.5f, 1.0e-4f);
        // The second 24000 samples finish the falling line at 0.
        EXPECT_NEAR (curve.run (24000), 0.0f, 1.0e-4f);
        EXPECT_EQ (curve.run (1000), 0.0f);
        // The block after the end publishes position 1 and output 0 again, and the second pass of
        // the loop replays the whole curve.
        curve.block();
        EXPECT_EQ (curve.playPosition(), 1.0f);
        EXPECT_EQ (curve.source.outputValue, 0.0f);
    }

    // The depth scales the curve; a reset returns it to its end.
    curve.set (curve.source.getDepth().generic, 0.5f);
    curve.note (CommandIndex::noteOn);
    // Depth 0.5 halves the curve's first point.
    EXPECT_EQ (curve.sample(), 0.5f);
    curve.note (CommandIndex::resetState);
    EXPECT_EQ (curve.sample(), 0.0f);
}

TEST (SynthCurveModSource, ReleaseTriggerStartsAtTheNoteOffThatFollowsANoteOn)
{
    CurveEnvelope curve;
    curve.set (curve.source.getReleaseTrigger(), true);

    curve.note (CommandIndex::noteOff); // no note-on before it
    EXPECT_EQ (curve.sample(), 0.0f);
    curve.note (CommandIndex::noteOn);
    EXPECT_EQ (curve.sample(), 0.0f);
    // Only a note-off that follows a note-on starts playback, and it plays from the curve's start
    // at 1.
    curve.note (CommandIndex::noteOff);
    EXPECT_EQ (curve.sample(), 1.0f);

    curve.run (100);
    curve.note (CommandIndex::noteOff); // the gate was used up
    EXPECT_LT (curve.sample(), 1.0f);
}

TEST (SynthCurveModSource, SyncedDurationFollowsTheTempo)
{
    CurveEnvelope curve;
    auto& duration = curve.source.getDuration();
    curve.set (duration.getTempoSync(), true);
    curve.set (duration.getNoteValue(), 2); // a quarter note

    // A quarter note is 0.5 s at 120 bpm and 1 s at 60 bpm, so halfway comes after 12000 or 24000
    // samples at 48 kHz; one more is run because the first sample after note-on reads the start.
    for (const auto& [bpm, halfway] : { std::pair { 120.0, 12000 }, std::pair { 60.0, 24000 } })
    {
        const TransportInfo transport { bpm, 0.0, true };
        curve.context.transport = &transport;
        runCommand (curve.runtime, CommandIndex::updateTempo);
        curve.context.transport = nullptr;
        curve.block();

        curve.note (CommandIndex::noteOn);
        EXPECT_NEAR (curve.run (halfway + 1), 0.5f, 1.0e-4f) << bpm;
    }
}
} // namespace tarvex::test
