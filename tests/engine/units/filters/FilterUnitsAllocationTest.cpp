#include "engine/units/RuntimeDeviceFixture.h"

#include "catalogue/filters/DataModelBandSplitDevice.h"
#include "catalogue/filters/DataModelFormantFilterDevice.h"
#include "catalogue/filters/DataModelMultimodeFilterDevice.h"
#include "catalogue/filters/DataModelSplashFilterDevice.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarvex::test
{
// Blocks of update, samples and publish allocate nothing, from the first block after prepare on:
// with live switches going on and off, the band splits switching between their paths, the Multi
// Filter going through every type (each change sets the filters up again), the Vowel Filter
// switching character, and Splash stepping its surface, shaping its frames and handing the
// surface to a display that takes it now and then.
TEST (FilterUnits, RunPathsDoNotAllocate)
{
    std::vector<std::unique_ptr<RuntimeDevice<>>> devices;

    for (const int typeId : { 3200, 3250, 4000, 4050, 4060, 4080 })
        devices.push_back (std::make_unique<RuntimeDevice<>> (typeId));

    auto& splash = dynamic_cast<DataModelSplashFilterDevice&> (devices[4]->device);
    splash.getGain().gain.committedValue = 12.0f;
    std::array<float, DataModelSplashFilterDevice::surfacePoints> display {};
    int surfacesTaken = 0;

    const quorvane::test::AllocationCounter counter;

    for (int block = 0; block < 24; ++block)
    {
        for (auto& device : devices)
        {
            auto& document = device->device;
            document.getOn().committedValue = block % 3 != 2;

            if (auto* split = dynamic_cast<DataModelBandSplitDevice*> (&document))
                split->getLinearPhase().committedValue = block % 4 < 2;
            else if (auto* multi = dynamic_cast<DataModelMultimodeFilterDevice*> (&document))
                multi->getFilterType().committedValue = block % 17; // 16: no filter
            else if (auto* vowel = dynamic_cast<DataModelFormantFilterDevice*> (&document))
                vowel->getCharacter().committedValue = block % 2;

            device->block();

            for (int i = 0; i < 256; ++i)
                device->sample ({ 0.5f * (float) (i % 7) - 1.0f, 0.25f });

            device->publish();
        }

        if (block % 3 == 0 && splash.takeSurface (display))
            ++surfacesTaken;
    }

    EXPECT_EQ (counter.allocations(), 0);
    EXPECT_GT (surfacesTaken, 3);
    EXPECT_NE (display[37], 0.0f);
}
} // namespace tarvex::test
