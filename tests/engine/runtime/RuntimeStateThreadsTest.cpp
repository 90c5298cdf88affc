#include "runtime/RuntimeState.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace tarvex::test
{
// The builder thread writes the staged state's result flags right after starting a build, while
// the audio thread may be reading them for a take-over. A reader that sees a build marked ok also
// sees that build's other flags: each build here waits until the reader has checked it.
TEST (RuntimeStateThreads, ResultFlagsAreReadWhileTheBuilderWritesThem)
{
    RuntimeState staged (4);
    constexpr int builds = 2000;
    std::atomic<int> checked { 0 };
    int mismatches = 0;

    std::thread builder ([&]
    {
        for (int build = 0; build < builds; ++build)
        {
            staged.builtOk = false;
            staged.needsReset = (build % 3) == 0;
            staged.latencyChanged = (build & 1) != 0;
            staged.builtOk = true;

            while (checked.load() <= build)
                std::this_thread::yield();
        }
    });

    for (int build = 0; build < builds; ++build)
    {
        while (! staged.builtOk)
            std::this_thread::yield();

        if (staged.needsReset != ((build % 3) == 0) || staged.latencyChanged != ((build & 1) != 0))
            ++mismatches;

        // Marked not ok again before the builder writes the next build's flags.
        staged.builtOk = false;
        checked.store (build + 1);
    }

    builder.join();
    EXPECT_EQ (mismatches, 0);
    EXPECT_EQ (checked.load(), builds);
}
} // namespace tarvex::test
