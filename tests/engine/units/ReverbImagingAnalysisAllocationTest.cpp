/*
 * Checks that four device types allocate nothing while running through their command tables. The
 * Analyzer's history and spectrum displays stay attached, and the panning device's pan law and
 * every device's on switch change between blocks.
 */
#include "engine/units/RuntimeDeviceFixture.h"

#include "catalogue/analysis/DataModelAnalyzerDevice.h"
#include "catalogue/routing/DataModelPanningDevice.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarvex::test
{
// Blocks of update, samples and publish allocate nothing: with the Analyzer's display attached,
// and with "on" and the pan law switching between blocks.
TEST (ReverbImagingAnalysisUnits, RunPathsDoNotAllocate)
{
    std::vector<std::unique_ptr<RuntimeDevice<>>> devices;
    for (const int typeId : { 8010, 1510, 3000, 10000 })
        devices.push_back (std::make_unique<RuntimeDevice<>> (typeId));

    auto& analyzer = dynamic_cast<DataModelAnalyzerDevice&> (devices.back()->device);
    // Readers are attached so that the Analyzer's display writing runs under the count; without
    // readers it analyses nothing.
    analyzer.getHistory().addReader();
    analyzer.getSpectrum().addReader();
    auto& panning = dynamic_cast<DataModelPanningDevice&> (devices[1]->device);

    const quorvane::test::AllocationCounter counter;

    for (int block = 0; block < 80; ++block)
    {
        panning.getPanLaw().committedValue = block % 4;

        for (auto& device : devices)
        {
            // Devices are off on blocks 0, 3, 6 and so on, so each one switches both ways several
            // times.
            device->device.getOn().committedValue = block % 3 != 0;
            device->block();

            for (int i = 0; i < 64; ++i)
                device->sample ({ 0.5f * (float) (i % 7) - 1.0f, -0.5f }, { 0.25f, 0.125f });

            device->publish();
        }
    }

    EXPECT_EQ (counter.allocations(), 0);
}
} // namespace tarvex::test
