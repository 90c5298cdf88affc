#include "engine/catalogue/CatalogueFixtures.h"

#include "catalogue/filters/DataModelSplashFilterDevice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace tarvex::test
{
// An audio thread offers surfaces as fast as it can while a display thread takes them: every copy
// the display gets is one whole surface (all points from the same offer), and the copies arrive in
// the order they were offered.
TEST (SplashSurfaceHandOverThreads, TheDisplayOnlyEverTakesWholeSurfaces)
{
    DataModelDeviceBase::Ptr holder;
    auto& splash = deviceOf<DataModelSplashFilterDevice> (4060, holder);
    std::atomic<bool> done { false };

    std::thread audio ([&]
                       {
                           std::array<float, DataModelSplashFilterDevice::surfacePoints> heights {};
                           for (int offer = 1; offer <= 200000; ++offer)
                           {
                               heights.fill ((float) offer);
                               splash.offerSurface (heights.data());
                           }
                           done = true;
                       });

    std::array<float, DataModelSplashFilterDevice::surfacePoints> taken {};
    float last = 0.0f;
    int copies = 0;

    while (! done || splash.surfaceReady)
    {
        if (! splash.takeSurface (taken))
            continue;

        ++copies;
        for (const float h : taken)
            ASSERT_EQ (h, taken[0]);
        ASSERT_GT (taken[0], last);
        last = taken[0];
    }

    audio.join();
    EXPECT_GT (copies, 0);
}
} // namespace tarvex::test
