#include "RuntimeDeviceFixture.h"

#include "catalogue/filters/DataModelBandSplitDevice.h"
#include "catalogue/filters/DataModelParamEqDevice.h"
#include "catalogue/sources/DataModelEnvelopeFollowerModSource.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarvex::test
{
// Blocks of update, samples and publish allocate nothing: with devices switching on and off, the
// band splits switching between their paths (which restarts the new one), the equaliser feeding
// its display, and the follower pre-filtering, auditioning and writing its display history.
TEST (MainPathUnits, RunPathsDoNotAllocate)
{
    std::vector<std::unique_ptr<RuntimeDevice<>>> devices;

    for (const int typeId : { 1600, 3100, 3150, 4010 })
        devices.push_back (std::make_unique<RuntimeDevice<>> (typeId));

    auto& spectrum = dynamic_cast<DataModelParamEqDevice&> (devices.back()->device).getSpectrum();
    spectrum.addReader();

    RuntimeModSource<DataModelEnvelopeFollowerModSource> follower (300);
    follower.context.reserveAuditionCapacity (512);

    const quorvane::test::AllocationCounter counter;

    for (int block = 0; block < 8; ++block)
    {
        for (auto& device : devices)
        {
            device->device.getOn().committedValue = block % 2 == 0;

            if (auto* split = dynamic_cast<DataModelBandSplitDevice*> (&device->device))
                split->getLinearPhase().committedValue = block % 4 < 2;

            device->block();

            for (int i = 0; i < 512; ++i)
                device->sample ({ 0.5f * (float) (i % 7) - 1.0f, 0.25f });

            device->publish();
        }

        follower.document.getPreFilterType().committedValue = block % 4;
        follower.document.getPreFilterAudition()->committedValue = block % 2 == 1;
        follower.document.getHighQuality().committedValue = block % 3 != 0;
        follower.context.startAuditionBlock (512);
        follower.block();

        for (int i = 0; i < 512; ++i)
        {
            follower.context.sampleIndex = i;
            follower.sample ({ 0.1f * (float) (i % 5), -0.3f });
        }

        follower.publish();
    }

    EXPECT_EQ (counter.allocations(), 0);
    EXPECT_TRUE (spectrum.hasNewData);
    EXPECT_GT (follower.document.history.writeIndex, 0);
    spectrum.removeReader();
}
} // namespace tarvex::test
