#include "engine/units/RuntimeDeviceFixture.h"

#include "catalogue/dynamics/DataModelCompressorDevice.h"
#include "catalogue/dynamics/DataModelTameDevice.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarvex::test
{
// Blocks of update, samples and publish allocate nothing: with the devices switching on and off,
// the compressors switching detector mode, the meters collecting and the tamers running frames and
// writing their display.
TEST (DynamicsUnits, RunPathsDoNotAllocate)
{
    std::vector<std::unique_ptr<RuntimeDevice<>>> devices;
    for (const int typeId : { 9000, 9001, 9010, 9011, 4070, 4075 })
        devices.push_back (std::make_unique<RuntimeDevice<>> (typeId));

    std::vector<DataModelTameDevice*> tamers;
    for (auto& device : devices)
        if (auto* tame = dynamic_cast<DataModelTameDevice*> (&device->device))
            tamers.push_back (tame);

    for (auto* tame : tamers)
        tame->getSpectrum().addReader();

    const quorvane::test::AllocationCounter counter;

    for (int block = 0; block < 8; ++block)
    {
        for (auto& device : devices)
        {
            device->device.getOn().committedValue = block % 3 != 2;

            if (auto* comp = dynamic_cast<DataModelCompressorDevice*> (&device->device))
            {
                comp->getDetectorMode().committedValue = block % 2;
                comp->meters.meterRequest = block % 4 == 0;
            }

            device->block();

            for (int i = 0; i < 512; ++i)
                device->sample ({ 0.5f * (float) (i % 7) - 1.0f, 0.25f }, { 0.1f * (float) (i % 5), -0.3f });

            device->publish();
        }
    }

    EXPECT_EQ (counter.allocations(), 0);

    for (auto* tame : tamers)
    {
        EXPECT_TRUE (tame->getSpectrum().hasNewData);
        tame->getSpectrum().removeReader();
    }
}
} // namespace tarvex::test
