/*
 * Tests the ADSR source at 1 kHz, where the fixture's 10 ms stage times are 10 samples each and
 * sustain is 0.5. AdsrEnvelope commits the three times and runs a block; each test then sends note
 * commands, steps samples and reads the output, the stage, or stagePosition, which publishes
 * before reading. The published position reads as stage number plus fraction: 0.9 late in the
 * attack, 2 at sustain, 3.5 halfway through the release and 4 at rest.
 */
#include "engine/units/RuntimeModSourceFixture.h"

#include "catalogue/sources/DataModelAdsrModSource.h"
#include "runtime/TransportInfo.h"
#include "units/sources/SynthAdsrModSource.h"

#include <gtest/gtest.h>

namespace tarvex::test
{
namespace
{
using Stage = SynthAdsrModSource::Stage;

// At 1 kHz, with the default shapes (straight lines): 10-sample attack, decay and release, sustain 0.5.
struct AdsrEnvelope : RuntimeControlSource<DataModelAdsrModSource, SynthAdsrModSource>
{
    // Type id 101 at 1000 Hz; the block applies the committed stage times to the runtime.
    AdsrEnvelope() : RuntimeControlSource (101, 1000.0)
    {
        for (auto* stage : { &source.getAttack(), &source.getDecay(), &source.getRelease() })
            setCommitted (stage->getTimeValue(), 0.01f);

        block();
    }

    // Publishes first so the data model's stagePosition reflects the samples run so far.
    float stagePosition()
    {
        publish();
        return source.stagePosition;
    }
};
} // namespace

TEST (SynthAdsrModSource, RunsItsStagesAlongTheirShapes)
{
    AdsrEnvelope adsr;
    EXPECT_EQ (adsr.sample(), 0.0f);
    // At rest the position reads 4, past the last stage, and the unit is inactive.
    EXPECT_EQ (adsr.stagePosition(), 4.0f);
    EXPECT_FALSE (adsr.runtime.isActive());

    adsr.note (CommandIndex::noteOn);

    // With straight-line shapes the attack climbs 0.1 per sample: the third sample after note-on
    // gives 0.3.
    for (int i = 1; i < 10; ++i)
        EXPECT_NEAR (adsr.sample(), 0.1f * (float) i, 1e-5f);

    EXPECT_NEAR (adsr.stagePosition(), 0.9f, 1e-5f);
    EXPECT_EQ (adsr.sample(), 1.0f); // the attack ends on 1
    EXPECT_EQ (adsr.runtime.getStage(), Stage::decayStage);

    // The decay falls from 1 to the 0.5 sustain in 10 samples: at i = 4 it gives 0.5 + 0.5 × 0.6 =
    // 0.8.
    for (int i = 1; i < 10; ++i)
        EXPECT_NEAR (adsr.sample(), 0.5f + 0.5f * (1.0f - 0.1f * (float) i), 1e-5f);

    EXPECT_EQ (adsr.sample(), 0.5f);
    EXPECT_EQ (adsr.stagePosition(), 2.0f);
    // Sustain holds its level for as long as the note stays down, here 1000 samples.
    EXPECT_EQ (adsr.run (1000), 0.5f);

    adsr.note (CommandIndex::noteOff);
    // The release falls from 0.5 to 0 over 10 samples, so after 5 the level is 0.25 and the
    // position 3.5.
    EXPECT_NEAR (adsr.run (5), 0.25f, 1e-5f);
    EXPECT_NEAR (adsr.stagePosition(), 3.5f, 1e-5f);
    EXPECT_EQ (adsr.run (5), 0.0f);
    EXPECT_EQ (adsr.stagePosition(), 4.0f);
    EXPECT_FALSE (adsr.runtime.isActive());
    EXPECT_EQ (adsr.source.outputValue, 0.0f);
}

TEST (SynthAdsrModSource, NoteOnDuringReleaseRestartsTheAttackFromTheCurrentLevel)
{
    AdsrEnvelope adsr;
    adsr.note (CommandIndex::noteOn);
    adsr.run (100);
    adsr.note (CommandIndex::noteOff);
    // The release falls 0.05 per sample here, so the next sample reads 0.2.
    ASSERT_NEAR (adsr.run (5), 0.25f, 1e-5f);

    adsr.note (CommandIndex::noteOff); // a note-off during release changes nothing
    ASSERT_NEAR (adsr.sample(), 0.2f, 1e-5f);

    adsr.note (CommandIndex::noteOn);
    // The attack restarts from 0.2 rather than 0 and is halfway after 5 samples: 0.2 + 0.8 × 0.5 =
    // 0.6.
    EXPECT_NEAR (adsr.run (5), 0.2f + 0.8f * 0.5f, 1e-5f);
    EXPECT_EQ (adsr.runtime.getStage(), Stage::attackStage);
}

TEST (SynthAdsrModSource, ZeroDecayEndsInOneSampleAtTheSustainLevel)
{
    AdsrEnvelope adsr;
    setCommitted (adsr.source.getDecay().getTimeValue(), 0.0f);
    setCommitted (adsr.source.getSustain(), 0.3f);
    adsr.block();

    adsr.note (CommandIndex::noteOn);
    // The attack ends on 1 at its tenth sample; with zero decay the very next sample is already at
    // the 0.3 sustain.
    ASSERT_EQ (adsr.run (10), 1.0f);
    EXPECT_EQ (adsr.sample(), 0.3f);
    EXPECT_EQ (adsr.runtime.getStage(), Stage::sustainStage);
}

TEST (SynthAdsrModSource, ZeroDepthSilencesTheOutputButNotTheStages)
{
    AdsrEnvelope adsr;
    setCommitted (adsr.source.getDepth().generic, 0.0f);
    adsr.block();

    adsr.note (CommandIndex::noteOn);
    // After 5 attack samples the level is 0.5 and the stages advance normally, but zero depth
    // keeps the output at 0.
    EXPECT_EQ (adsr.run (5), 0.0f);
    EXPECT_EQ (adsr.runtime.getLevel(), 0.5f);
    EXPECT_NEAR (adsr.stagePosition(), 0.5f, 1e-5f);

    // Modulation on the depth reaches the output in the same sample.
    adsr.runtime.depth.modulationSum = 1.0f;
    // The sixth attack sample's level, 0.6, comes through at the full depth that the modulation
    // supplies.
    EXPECT_NEAR (adsr.sample(), 0.6f, 1e-5f);
}

TEST (SynthAdsrModSource, CurveShapesBendTheStages)
{
    AdsrEnvelope adsr;
    setCommitted (adsr.source.getAttackShape(), 0.0f);  // type 0 at amount 0: x^10
    setCommitted (adsr.source.getReleaseShape(), 1.0f); // type 0 at amount 1, run inverted
    adsr.block();

    adsr.note (CommandIndex::noteOn);
    // Halfway through the attack, 5 of 10 samples, the x^10 shape gives 0.5^10, about 0.001.
    EXPECT_NEAR (adsr.run (5), std::pow (0.5f, 10.0f), 1e-6f);

    adsr.run (100);
    adsr.note (CommandIndex::noteOff);
    // Dividing by the 0.5 sustain level scales the release to the range 0 to 1 before comparing it
    // with the shape.
    const float halfway = adsr.run (5) / 0.5f;
    EXPECT_NEAR (halfway, 1.0f - std::pow (0.5f, 10.0f), 1e-5f); // 1 - (1 - (1 - x))^10 at x = 0.5
}

TEST (SynthAdsrModSource, SyncedTimesFollowTheTempo)
{
    AdsrEnvelope adsr;
    auto& attack = adsr.source.getAttack();
    setCommitted (attack.getTempoSync(), true);

    const TransportInfo slow { 60.0, 0.0, true };
    adsr.context.transport = &slow;
    runCommand (adsr.runtime, CommandIndex::updateTempo);
    adsr.context.transport = nullptr;
    adsr.block();

    // The synced attack length in samples at 60 bpm and 1 kHz, which must exceed 20 so the checks
    // below make sense.
    const auto attackSamples = (int) std::lround (attack.getDurationSeconds (60.0) * 1000.0);
    ASSERT_GT (attackSamples, 20);

    // The float phase may land a sample either side.
    adsr.note (CommandIndex::noteOn);
    // Two samples short of the end it is still attacking, and four samples later it must be in
    // decay, which allows for rounding either way.
    adsr.run (attackSamples - 2);
    EXPECT_EQ (adsr.runtime.getStage(), Stage::attackStage);
    adsr.run (4);
    EXPECT_EQ (adsr.runtime.getStage(), Stage::decayStage);
}
} // namespace tarvex::test
