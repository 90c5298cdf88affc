/*
 * Runs one runtime device for each of thirteen type ids, plus a switch mod target, for four blocks
 * under an allocation counter, and expects no heap allocation. Blocks alternate the devices
 * between on and off, so both paths are exercised twice. The switch target receives 64 process
 * commands and one publish command per block.
 */
#include "engine/units/RuntimeDeviceFixture.h"

#include "datamodel/DataModelSwitchModTarget.h"
#include "support/AllocationCounter.h"
#include "units/modtargets/SynthSwitchModTarget.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarvex::test
{
// Blocks of update, samples and publish, as the audio thread runs them, allocate nothing, whether
// the devices are on or off.
TEST (RoutingUnits, RunPathsDoNotAllocate)
{
    std::vector<std::unique_ptr<RuntimeDevice<>>> devices;

    // Includes the bus, send, receive, mid/side and merge types that have their own tests.
    for (const int typeId : { 1000, 1010, 1100, 1110, 1120, 1500, 1501, 7000, 7010, 7020, 7030, 7100, 7110 })
        devices.push_back (std::make_unique<RuntimeDevice<>> (typeId));

    SynthUnitBase owner;
    DataModelSwitchModTarget switchDocument ("repon");
    // The switch target needs an owner unit and its own document, both of which outlive the loop.
    SynthSwitchModTarget switchTarget (owner, switchDocument);

    // The counter is created after every device and the target exist, so only the run loop is
    // counted.
    const quorvane::test::AllocationCounter counter;

    for (int block = 0; block < 4; ++block)
    {
        for (auto& device : devices)
        {
            // Writes the committed value directly, so devices are on in blocks 0 and 2 and off in
            // blocks 1 and 3.
            device->device.getOn().committedValue = block % 2 == 0;
            device->block();

            for (int i = 0; i < 64; ++i)
                device->sample ({ 0.5f, -0.5f }, { 0.25f, 0.125f });

            device->publish();
        }

        for (int i = 0; i < 64; ++i)
        {
            // Sweeps the modulation from 0 to 63/64 across the block.
            switchTarget.modulationSum = (float) i / 64.0f;
            runCommand (switchTarget, CommandIndex::process);
        }

        runCommand (switchTarget, CommandIndex::publish);
    }

    EXPECT_EQ (counter.allocations(), 0);
}
} // namespace tarvex::test
