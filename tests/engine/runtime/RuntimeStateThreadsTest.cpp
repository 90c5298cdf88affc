#include "runtime/RuntimeState.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace tarvex::test
{
// The builder thread writes the staged state's result flags right after starting a build, while
// the audio thread may be reading them for a take-over.
TEST (RuntimeStateThreads, ResultFlagsAreReadWhileTheBuilderWritesThem)
{
    RuntimeState staged (4);
    constexpr int builds = 20000;
    std::atomic<bool> done { false };

    std::thread builder ([&]
    {
        for (int build = 0; build < builds; ++build)
        {
            staged.needsReset = false;
            staged.builtOk = false;
            staged.latencyChanged = (build & 1) != 0;
            staged.builtOk = true;
        }

        done = true;
    });

    bool sawResult = false;
    while (! done)
        sawResult = sawResult || (staged.builtOk && ! staged.needsReset && staged.latencyChanged);

    builder.join();
    EXPECT_TRUE (staged.builtOk);
    EXPECT_TRUE (staged.latencyChanged);
}
} // namespace tarvex::test
