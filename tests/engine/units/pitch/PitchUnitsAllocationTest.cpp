#include "engine/units/RuntimeDeviceFixture.h"

#include "catalogue/pitch/DataModelFFTPitchDevice.h"
#include "catalogue/pitch/DataModelPhaseAlignDevice.h"
#include "catalogue/pitch/DataModelPitchShiftDevice.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarvex::test
{
// Blocks of update, samples and publish allocate nothing, also while the choices that resize an
// analysis or switch an engine ("qual", "altster", "ffts", "algo") change between blocks and the
// devices switch on and off; also at 64 kHz, where the longer blocks set the latencies.
TEST (PitchUnits, RunPathsDoNotAllocate)
{
    std::vector<std::unique_ptr<RuntimeDevice<>>> devices;

    for (const int typeId : { 6000, 6010, 6015, 6020, 6030, 9510, 11000 })
        for (const double rate : { 48000.0, 64000.0 })
            devices.push_back (std::make_unique<RuntimeDevice<>> (typeId, rate));

    const quorvane::test::AllocationCounter counter;

    for (int block = 0; block < 12; ++block)
    {
        for (auto& device : devices)
        {
            device->device.getOn().committedValue = block % 3 != 2;

            if (auto* fft = dynamic_cast<DataModelFFTPitchDevice*> (&device->device))
            {
                fft->getQuality().committedValue = block % 4 < 2;
                fft->getMidSide().committedValue = block % 2 == 0;
            }

            if (auto* pitchShift = dynamic_cast<DataModelPitchShiftDevice*> (&device->device))
            {
                pitchShift->getAnalysisSize().committedValue = block % 4 < 2 ? 0 : 1;
                pitchShift->getAlgorithm().committedValue = block % 3 == 0 ? 1 : 0;
                pitchShift->getPitch().generic.committedValue = block % 2 == 0 ? 7.0f : -5.0f;
            }

            if (auto* align = dynamic_cast<DataModelPhaseAlignDevice*> (&device->device))
                align->getAnalysisSize().committedValue = block % 4 < 2 ? 0 : 1;

            device->block();

            for (int i = 0; i < 1024; ++i)
                device->sample ({ 0.5f * (float) (i % 7) - 1.0f, 0.25f }, { 0.1f * (float) (i % 11), -0.2f });

            device->publish();
        }
    }

    EXPECT_EQ (counter.allocations(), 0);
}
} // namespace tarvex::test
