#include "engine/units/RuntimeDeviceFixture.h"

#include "catalogue/distortion/DataModelWaveshaperDevice.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarvex::test
{
// Blocks of update, samples and publish allocate nothing, with the devices switching on and off,
// their targets processed every sample, and the Waveshaper's curve replaced between blocks (the
// new curve is parsed on the thread that sets it; the audio thread's value pass only swaps it in).
TEST (DistortionUnits, RunPathsDoNotAllocate)
{
    std::vector<std::unique_ptr<RuntimeDevice<>>> devices;
    for (const int typeId : { 1700, 1800, 1900 })
        devices.push_back (std::make_unique<RuntimeDevice<>> (typeId, 44100.5));

    auto& curve = dynamic_cast<DataModelWaveshaperDevice&> (devices.front()->device).getCurve();
    UserCurveData bent;
    bent.points.set (0, { 0.0f, 0.2f, 0.5f });
    bent.points.insert (1, { 0.5f, 0.9f, -0.5f });

    std::int64_t allocations = 0;
    for (int block = 0; block < 8; ++block)
    {
        curve.setPoints (block % 2 == 0 ? bent : UserCurveData());

        const quorvane::test::AllocationCounter counter;
        curve.commitValueChanges();

        for (auto& device : devices)
        {
            device->device.getOn().committedValue = block % 3 != 1;
            device->block();

            for (int i = 0; i < 512; ++i)
                device->sample ({ 0.3f * (float) (i % 11) - 1.5f, 0.25f });

            device->publish();
        }

        allocations += counter.allocations();
    }

    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (curve.getCommittedPoints().size(), 2);
}
} // namespace tarvex::test
