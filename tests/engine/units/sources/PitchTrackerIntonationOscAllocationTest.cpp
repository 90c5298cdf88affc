/*
 * Runs a Pitch Tracker, an Intonation tool and an OSC Send, each on its own runtime fixture, for
 * 200 blocks of 512 samples and expects no allocation while they run. Each block sets the tempo on
 * the OSC Send, runs update on all three, then feeds a 220 Hz sine sample by sample, with one
 * note-on to the OSC Send, and ends with publish on all three. The final checks confirm that
 * recording, queueing and tracking really happened, so a zero count cannot come from units that
 * did nothing.
 */
#include "engine/units/RuntimeModSourceFixture.h"

#include "catalogue/sources/DataModelIntonationToolModSource.h"
#include "catalogue/sources/DataModelOSCSenderModSource.h"
#include "catalogue/sources/DataModelPitchTrackerModSource.h"
#include "runtime/TransportInfo.h"
#include "support/AllocationCounter.h"
#include "units/sources/SynthIntonationToolModSource.h"
#include "units/sources/SynthOSCSenderModSource.h"
#include "units/sources/SynthPitchTrackerModSource.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tarvex::test
{
// Blocks of update, tempo, note-on, samples and publish allocate nothing on the audio thread: the
// pitch analysers while detecting and recording, OSC Send while queueing messages.
TEST (PitchTrackerIntonationOscUnits, RunPathsDoNotAllocate)
{
    // The numbers are the catalogue type ids of the three sources, the same ids the engine test's
    // document uses.
    RuntimeControlSource<DataModelPitchTrackerModSource, SynthPitchTrackerModSource> tracker (500);
    RuntimeControlSource<DataModelIntonationToolModSource, SynthIntonationToolModSource> intonation (10000);
    RuntimeControlSource<DataModelOSCSenderModSource, SynthOSCSenderModSource> osc (11000);

    // Settings are committed before the counter is constructed, so these setup steps are not part
    // of what it counts.
    setCommitted (tracker.source.getSmoothing(), 0.3f);
    setCommitted (osc.source.getEvaluationRate().getTimeValue(), 1000.0f);
    for (auto* text : { &osc.source.getReceiverAddress(), &osc.source.getReceiverPort(), &osc.source.getOscAddress() })
        text->commitValueChanges();

    // Recording is requested up front so the Intonation tool records inside the counted loop; the
    // referenceCurve check at the end depends on it.
    intonation.source.recordRequest = true;
    const TransportInfo transport { 90.0, 0.0, true };
    const std::array<SynthUnitBase*, 3> units { &tracker.runtime, &intonation.runtime, &osc.runtime };

    const quorvane::test::AllocationCounter counter;
    long n = 0;

    for (int block = 0; block < 200; ++block)
    {
        // The transport pointer is set only for the tempo command and cleared straight after, so
        // the later commands run without one.
        osc.context.transport = &transport;
        runCommand (osc.runtime, CommandIndex::updateTempo);
        osc.context.transport = nullptr;

        for (auto* unit : units)
            runWithTargets (*unit, CommandIndex::update);

        for (int i = 0; i < 512; ++i, ++n)
        {
            // One note-on per block, at sample 100, puts the note path inside the counted region
            // too.
            if (i == 100)
                osc.note (CommandIndex::noteOn);

            // n keeps counting across blocks, so the 0.5-amplitude sine at 48 kHz stays continuous
            // over block edges.
            const float x = 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * (double) n / 48000.0);
            tracker.feed (0, { x, x });
            intonation.feed (0, { x, x });
            // The OSC Send's input rises from 0 to 511/512 within each block, so the value it
            // sends keeps changing.
            osc.runtime.input.modulationSum += (float) i / 512.0f;
            tracker.sample();
            intonation.sample();
            osc.sample();
        }

        for (auto* unit : units)
            runWithTargets (*unit, CommandIndex::publish);
    }

    EXPECT_EQ (counter.allocations(), 0);
    EXPECT_GT (intonation.source.referenceCurve.count.load(), 100); // it did record
    EXPECT_GT (osc.runtime.channel->valuesQueued.load(), 1000);      // and queue
    // The tracker settles near 0.875 for this 220 Hz tone, the same value the engine test expects.
    EXPECT_NEAR (tracker.source.outputValue, 0.875f, 0.005f);
}
} // namespace tarvex::test
