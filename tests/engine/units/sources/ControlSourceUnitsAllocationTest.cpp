/*
 * Counts heap allocations while control-source units run their block and sample paths, and expects
 * none. The first test builds many source types by type id and drives each one through tempo
 * updates, macro and pitch-wheel changes, block updates, notes, key updates and publishing. The
 * second drives LFO, Mapping, Smooth, Spring and Transient units while settings change between
 * blocks, displays have readers and an audition buffer is filled. Units are built, display readers
 * added and audition capacity reserved before any counter exists, so that setup is not counted.
 */
#include "engine/units/RuntimeModSourceFixture.h"

#include "catalogue/sources/DataModelFilterModSource.h"
#include "catalogue/sources/DataModelLfoModSource.h"
#include "catalogue/sources/DataModelMappingModSource.h"
#include "catalogue/sources/DataModelSpringModSource.h"
#include "catalogue/sources/DataModelTransientFollowerModSource.h"
#include "runtime/TransportInfo.h"
#include "support/AllocationCounter.h"
#include "units/sources/SynthFilterModSource.h"
#include "units/sources/SynthLfoModSource.h"
#include "units/sources/SynthMappingModSource.h"
#include "units/sources/SynthSpringModSource.h"
#include "units/sources/SynthTransientFollowerModSource.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace tarvex::test
{
// Blocks of update, tempo, samples, note events and publish allocate nothing in the envelope,
// macro, MIDI, curve, LFO, follower and modifier sources.
TEST (ControlSourceUnits, RunPathsDoNotAllocate)
{
    using AnySource = RuntimeControlSource<DataModelModSourceBase, SynthUnitBase>;
    // Each source sits behind its own pointer, so growing the vector never moves a source.
    std::vector<std::unique_ptr<AnySource>> sources;

    // Construction happens before the counter is created, so whatever building these units
    // allocates is not counted.
    for (const int typeId : { 100, 101, 150, 200, 310, 400, 410, 430, 440, 600, 700, 1000, 100000, 2000, 2050, 2100, 2200, 2300 })
        sources.push_back (std::make_unique<AnySource> (typeId));

    const TransportInfo transport { 90.0, 0.0, true };
    const NoteValues note { 64, 0.5f, 329.63 };

    // The counter covers everything from here to the final check, including all eight blocks.
    const quorvane::test::AllocationCounter counter;

    for (int block = 0; block < 8; ++block)
    {
        for (auto& source : sources)
        {
            // The transport is set only around the tempo command and cleared afterwards, so block
            // and sample calls run without it.
            source->context.transport = &transport;
            runCommand (source->runtime, CommandIndex::updateTempo);
            source->context.transport = nullptr;
            // Across the eight blocks, macro 0 steps through 0, 0.125 … 0.875 and the pitch wheel
            // through 0 … 14000, so each block sees new values.
            source->context.hostValues.macro[0] = (float) block / 8.0f;
            source->context.setPitchWheel (block * 2000);
            source->block();

            for (int i = 0; i < 512; ++i)
            {
                // Notes arrive at samples 0, 128, 256 and 384. Even blocks send note-ons and odd
                // blocks note-offs.
                if (i % 128 == 0)
                    source->note (block % 2 == 0 ? CommandIndex::noteOn : CommandIndex::noteOff, note);

                source->sample();
            }

            source->note (CommandIndex::updateKey, note);
            source->publish();
        }
    }

    EXPECT_EQ (counter.allocations(), 0);
}

// Every LFO shape, both Mapping modes, viewed Smooth and Spring displays and every Transient
// pre-filter with its audition, with settings changing between blocks as value passes change them.
TEST (ControlSourceUnits, ShapesModesAndDisplaysDoNotAllocate)
{
    RuntimeControlSource<DataModelLfoModSource, SynthLfoModSource> lfo (200);
    RuntimeControlSource<DataModelMappingModSource, SynthMappingModSource> mapping (410);
    RuntimeControlSource<DataModelFilterModSource, SynthFilterModSource> smooth (430);
    // A displayed voice with a reader makes the unit write its display, which the write-position
    // checks at the end confirm.
    smooth.voice.isDisplayedVoice = true;
    smooth.source.getDisplay().addReader();
    RuntimeControlSource<DataModelSpringModSource, SynthSpringModSource> spring (440);
    spring.voice.isDisplayedVoice = true;
    spring.source.getDisplay().addReader();
    RuntimeControlSource<DataModelTransientFollowerModSource, SynthTransientFollowerModSource> transient (310);
    // The capacity matches the 512 samples fed each block, so filling the audition needs no growth
    // inside the counted section.
    transient.context.reserveAuditionCapacity (512);
    setCommitted (*transient.source.getPreFilterAudition(), true);

    const std::array<SynthUnitBase*, 5> units { &lfo.runtime, &mapping.runtime, &smooth.runtime, &spring.runtime, &transient.runtime };
    const TransportInfo transport { 128.0, -1.5, true };
    // Each block creates a fresh counter, so the counts are summed here.
    std::int64_t allocations = 0;

    for (int block = 0; block < 14; ++block)
    {
        // Shape and curve type cycle 0 to 6, so each is visited twice in 14 blocks. Transport sync
        // is on in blocks 0, 3, 6, 9 and 12. The pre-filter type cycles 0 to 3, and its frequency
        // climbs 100, 1100 … 13100.
        setCommitted (lfo.source.getShape(), block % 7);
        setCommitted (lfo.source.getTransportSync(), block % 3 == 0);
        setCommitted (lfo.source.getRetrigger(), true);
        setCommitted (mapping.source.getCurveType(), block % 7);
        setCommitted (transient.source.getPreFilterType(), block % 4);
        setCommitted (transient.source.getPreFilterFrequency(), 100.0f + 1000.0f * (float) block);
        // These setting changes and the audition start come before the counter, so only the work
        // that follows is counted.
        transient.context.startAuditionBlock (512);

        // The curve commit, tempo update, updates, samples and publishing below are all inside
        // this block's count.
        const quorvane::test::AllocationCounter counter;

        lfo.source.getCurve().commitValueChanges();
        lfo.context.transport = &transport;
        runWithTargets (lfo.runtime, CommandIndex::updateTempo);
        lfo.context.transport = nullptr;

        for (auto* unit : units)
            runWithTargets (*unit, CommandIndex::update);

        for (int i = 0; i < 512; ++i)
        {
            // The note-on arrives partway through a block, with retrigger on.
            if (i == 100)
                lfo.note (CommandIndex::noteOn);

            // Mapping gets a rising ramp each sample; Smooth and Spring get ramps that repeat
            // every 50 and 64 samples.
            mapping.runtime.input.modulationSum += (float) i / 512.0f;
            smooth.runtime.input.modulationSum += (float) (i % 50) / 50.0f;
            spring.runtime.input.modulationSum += (float) (i % 64) / 64.0f;
            // The Transient source is fed a 32-sample sawtooth on its left channel, with the
            // sample index set so the audition knows where it is.
            transient.feed (0, { (float) (i % 32) / 32.0f, 0.0f });
            transient.context.sampleIndex = i;
            lfo.sample();
            mapping.sample();
            smooth.sample();
            spring.sample();
            transient.sample();
        }

        for (auto* unit : units)
            runWithTargets (*unit, CommandIndex::publish);

        allocations += counter.allocations();
    }

    EXPECT_EQ (allocations, 0);
    // Positions past zero show that the displays were written during the counted blocks.
    EXPECT_GT (smooth.source.getDisplay().getWritePosition(), 0);
    EXPECT_GT (spring.source.getDisplay().getWritePosition(), 0);
    // The readers added before the loop are removed.
    smooth.source.getDisplay().removeReader();
    spring.source.getDisplay().removeReader();
}
} // namespace tarvex::test
