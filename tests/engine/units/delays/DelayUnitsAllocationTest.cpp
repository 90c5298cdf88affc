#include "DelayTestSupport.h"

#include "catalogue/delays/DataModelMultitapDelayDevice.h"
#include "catalogue/delays/DataModelRepeaterDevice.h"
#include "catalogue/delays/DataModelShiftDelayDevice.h"
#include "catalogue/delays/DataModelTapeDelayDevice.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarvex::test
{
// Blocks of update, samples and publish allocate nothing, from the first block on: with the tape
// delays switching stereo mode and filter type (through every state-variable and ladder type),
// the repeater looping, and taps added to the multitap delay between blocks and committed by the
// value pass, as the audio thread commits them.
TEST (DelayUnits, RunPathsDoNotAllocate)
{
    std::vector<std::unique_ptr<RuntimeDevice<>>> devices;

    for (const int typeId : { 5000, 5010, 5100, 5200, 5300, 5400 })
        devices.push_back (std::make_unique<RuntimeDevice<>> (typeId));

    auto& tape = dynamic_cast<DataModelTapeDelayDevice&> (devices[0]->device);
    auto& shift = dynamic_cast<DataModelShiftDelayDevice&> (devices[1]->device);
    auto& repeater = dynamic_cast<DataModelRepeaterDevice&> (devices[2]->device);
    auto& multitap = dynamic_cast<DataModelMultitapDelayDevice&> (devices[4]->device);

    setCommitted (repeater.getTrigger().switchValue, 1.0f);
    setCommitted (tape.getFeedback().generic, 0.7f);
    setDuration (tape.getDelayTime(), 0.003f);

    const quorvane::test::AllocationCounter counter;
    std::int64_t audioAllocations = 0;

    for (int block = 0; block < 24; ++block)
    {
        // Editing side, outside the count: a new tap every few blocks.
        if (block % 4 == 3)
            multitap.addTap (0.001f * (float) block, 0.5f);

        tape.getFilterType().committedValue = block % 11;
        tape.getStereoMode().committedValue = block % 2;
        shift.getStereoMode().committedValue = (block / 2) % 2;
        multitap.getFeedbackMode().committedValue = block % 3;

        const auto before = counter.allocations();
        multitap.getTaps().commitValueChanges();

        for (auto& device : devices)
        {
            device->block();

            for (int i = 0; i < 256; ++i)
                device->sample ({ 0.5f * (float) (i % 7) - 1.0f, 0.25f });

            device->publish();
        }

        audioAllocations += counter.allocations() - before;
    }

    EXPECT_EQ (audioAllocations, 0);
    EXPECT_EQ (multitap.getTaps().getCommittedTyped().size(), 8u);
}
} // namespace tarvex::test
