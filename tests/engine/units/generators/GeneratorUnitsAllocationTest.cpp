#include "engine/units/RuntimeDeviceFixture.h"

#include "catalogue/generators/DataModelCrackleDevice.h"
#include "catalogue/generators/DataModelNoiseDevice.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarvex::test
{
// Blocks of update, samples and publish allocate nothing, with the generators switching on and
// off, Noise changing its type between blocks and Crackle clicking every millisecond.
TEST (GeneratorUnits, RunPathsDoNotAllocate)
{
    std::vector<std::unique_ptr<RuntimeDevice<>>> devices;
    for (const int typeId : { 2000, 2010, 2020, 2030 })
        devices.push_back (std::make_unique<RuntimeDevice<>> (typeId, 64000.0));

    auto& noise = dynamic_cast<DataModelNoiseDevice&> (devices[1]->device);
    auto& crackle = dynamic_cast<DataModelCrackleDevice&> (devices[3]->device);
    crackle.getMinimumInterval().committedValue = 0.001f;
    crackle.getMaximumInterval().committedValue = 0.001f;

    float peak = 0.0f;
    const quorvane::test::AllocationCounter counter;

    for (int block = 0; block < 12; ++block)
    {
        noise.getNoiseType().committedValue = block % 3;

        for (auto& device : devices)
        {
            device->device.getOn().committedValue = block % 4 != 3;
            device->block();

            for (int i = 0; i < 512; ++i)
                peak = std::max (peak, std::abs (device->sample ({}).left));

            device->publish();
        }
    }

    EXPECT_EQ (counter.allocations(), 0);
    EXPECT_GT (peak, 0.0f);
}
} // namespace tarvex::test
