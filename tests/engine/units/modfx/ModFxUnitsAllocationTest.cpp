#include "engine/units/RuntimeDeviceFixture.h"

#include "catalogue/modfx/DataModelCepstralWarpDevice.h"
#include "catalogue/modfx/DataModelChorusDevice.h"
#include "catalogue/modfx/DataModelSpectralBlendDevice.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarvex::test
{
// Blocks of update, samples and publish allocate nothing: with the devices switching on and off,
// the chorus spreading and not, the vocoder changing mode and both spectral units running frames.
TEST (ModFxUnits, RunPathsDoNotAllocate)
{
    std::vector<std::unique_ptr<RuntimeDevice<>>> devices;
    for (const int typeId : { 4100, 4200, 5500, 9500, 9520 })
        devices.push_back (std::make_unique<RuntimeDevice<>> (typeId));

    const quorvane::test::AllocationCounter counter;

    for (int block = 0; block < 8; ++block)
    {
        for (auto& device : devices)
        {
            device->device.getOn().committedValue = block % 3 != 2;

            if (auto* chorus = dynamic_cast<DataModelChorusDevice*> (&device->device))
                chorus->getSpread().committedValue = block % 2;
            if (auto* vocoder = dynamic_cast<DataModelSpectralBlendDevice*> (&device->device))
                vocoder->getMode().committedValue = block % 4 < 2 ? 0 : 1;
            if (auto* timbre = dynamic_cast<DataModelCepstralWarpDevice*> (&device->device))
                timbre->getWarpMode().committedValue = block % 4;

            device->block();

            for (int i = 0; i < 512; ++i)
                device->sample ({ 0.5f * (float) (i % 7) - 1.0f, 0.25f }, { 0.1f * (float) (i % 5), -0.3f });

            device->publish();
        }
    }

    EXPECT_EQ (counter.allocations(), 0);
}
} // namespace tarvex::test
