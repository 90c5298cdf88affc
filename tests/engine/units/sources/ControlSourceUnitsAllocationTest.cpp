#include "engine/units/RuntimeModSourceFixture.h"

#include "runtime/TransportInfo.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarvex::test
{
// Blocks of update, tempo, samples, note events and publish allocate nothing in the envelope,
// macro and MIDI sources.
TEST (ControlSourceUnits, RunPathsDoNotAllocate)
{
    using AnySource = RuntimeControlSource<DataModelModSourceBase, SynthUnitBase>;
    std::vector<std::unique_ptr<AnySource>> sources;

    for (const int typeId : { 100, 101, 1000, 100000, 2000, 2050, 2100, 2200, 2300 })
        sources.push_back (std::make_unique<AnySource> (typeId));

    const TransportInfo transport { 90.0, 0.0, true };
    const NoteValues note { 64, 0.5f, 329.63 };

    const quorvane::test::AllocationCounter counter;

    for (int block = 0; block < 8; ++block)
    {
        for (auto& source : sources)
        {
            source->context.transport = &transport;
            runCommand (source->runtime, CommandIndex::updateTempo);
            source->context.transport = nullptr;
            source->context.hostValues.macro[0] = (float) block / 8.0f;
            source->context.setPitchWheel (block * 2000);
            source->block();

            for (int i = 0; i < 512; ++i)
            {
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
} // namespace tarvex::test
