/*
 * Tests the AR source at 1 kHz, where a time in seconds times 1000 is its length in samples.
 * ArEnvelope commits attack, hold and release and runs a block; each test then sends note commands
 * and runs samples. The cases cover a zero attack, a note-off before any sample, a hold after
 * note-off followed by a linear fall, release from part way up, and a retrigger and reset during
 * the release.
 */
#include "engine/units/RuntimeModSourceFixture.h"

#include "catalogue/sources/DataModelArModSource.h"
#include "units/sources/SynthArModSource.h"

#include <gtest/gtest.h>

namespace tarvex::test
{
namespace
{
// At 1 kHz one sample is one millisecond.
struct ArEnvelope : RuntimeControlSource<DataModelArModSource, SynthArModSource>
{
    // Type id 100; the block applies the three committed times to the runtime.
    ArEnvelope (float attack, float hold, float release) : RuntimeControlSource (100, 1000.0)
    {
        setCommitted (source.getAttack().getTimeValue(), attack);
        setCommitted (source.getHold().getTimeValue(), hold);
        setCommitted (source.getRelease().getTimeValue(), release);
        block();
    }
};
} // namespace

TEST (SynthArModSource, ZeroAttackJumpsToOneAtTheFirstSample)
{
    ArEnvelope ar (0.0f, 0.0f, 0.001f);
    EXPECT_EQ (ar.sample(), 0.0f);

    ar.note (CommandIndex::noteOn);
    EXPECT_EQ (ar.sample(), 1.0f);
    EXPECT_EQ (ar.run (100), 1.0f); // held while the note is down
    EXPECT_TRUE (ar.runtime.isActive());
}

TEST (SynthArModSource, NoteOffBeforeAnyAttackSampleReleasesNothing)
{
    ArEnvelope ar (0.1f, 0.0f, 0.1f);
    ar.note (CommandIndex::noteOn);
    // The note-off arrives before any sample has run, so the attack never rises and there is
    // nothing to release.
    ar.note (CommandIndex::noteOff);

    EXPECT_EQ (ar.run (200), 0.0f);
    EXPECT_FALSE (ar.runtime.isActive());
}

TEST (SynthArModSource, HoldsThenFallsLinearly)
{
    ArEnvelope ar (0.001f, 1.0f, 1.0f);
    ar.note (CommandIndex::noteOn);
    ASSERT_EQ (ar.run (10), 1.0f);

    ar.note (CommandIndex::noteOff);
    EXPECT_EQ (ar.run (999), 1.0f); // one second of hold
    // About 500 samples into a 1 s release from 1 the level is near 0.5; the 0.003 tolerance
    // allows a few samples of offset.
    EXPECT_NEAR (ar.run (502), 0.5f, 0.003f);
    EXPECT_NEAR (ar.run (250), 0.25f, 0.003f);
    EXPECT_TRUE (ar.runtime.isActive());

    // After about 1000 release samples the level reaches 0 and the unit goes inactive.
    EXPECT_EQ (ar.run (252), 0.0f);
    EXPECT_FALSE (ar.runtime.isActive());
}

TEST (SynthArModSource, ReleaseFromHalfTakesHalfTheReleaseTime)
{
    ArEnvelope ar (1.0f, 0.0f, 1.0f);
    ar.note (CommandIndex::noteOn);
    // A 1 s attack rises 0.001 per sample, so 500 samples give 0.5.
    ASSERT_NEAR (ar.run (500), 0.5f, 1e-6f);

    ar.note (CommandIndex::noteOff);
    EXPECT_NEAR (ar.run (498), 0.003f, 1e-5f); // a sample of zero hold, then 0.001 per sample
    EXPECT_GT (ar.run (2), 0.0f);
    // The release falls at the same 0.001 per sample whatever level it starts from, so starting at
    // 0.5 it ends after about 500 samples.
    EXPECT_EQ (ar.run (2), 0.0f);
    EXPECT_FALSE (ar.runtime.isActive());
}

TEST (SynthArModSource, NoteOnDuringReleaseRisesFromWhereItIs)
{
    ArEnvelope ar (1.0f, 0.0f, 1.0f);
    ar.note (CommandIndex::noteOn);
    ar.run (500);
    ar.note (CommandIndex::noteOff);
    // Starting from 0.5, about 0.2 has been released by now.
    const float released = ar.run (201); // 0.5 - 0.2

    ar.note (CommandIndex::noteOn);
    // The attack resumes from the released level at the 1 s attack's slope of 0.001 per sample.
    EXPECT_NEAR (ar.sample(), released + 0.001f, 1e-5f);

    // A reset drops the output to 0 at once and leaves the unit inactive.
    ar.note (CommandIndex::resetState);
    EXPECT_EQ (ar.sample(), 0.0f);
    EXPECT_FALSE (ar.runtime.isActive());
}
} // namespace tarvex::test
