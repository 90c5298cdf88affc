#include "RealTimePacing.h"
#include "RenderFilePlaygrounds.h"

#include <gtest/gtest.h>

// A real-time render plays its blocks as a live host's callback comes, once their audio is due:
// its last block cannot come before the audio up to it has lasted its duration, however fast the
// machine (a lower bound only: a busy machine may be later).
namespace quorvane::test::renderfiles
{
TEST (RealTimePacing, ABlockWaitsUntilItsAudioIsDue)
{
    const auto started = juce::Time::getMillisecondCounterHiRes();
    const tools::RealTimePacing pacing (48000.0);
    pacing.waitUntilDue (0);
    pacing.waitUntilDue (12000);
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - started, 250.0);
}

TEST (RealTimePacing, BothRenderToolsPaceARealTimeRender)
{
    const auto folder = tarvex::test::uniqueTestFolder ("realtime_pacing");
    ASSERT_TRUE (folder.createDirectory());
    for (const auto& host : hosts)
    {
        SCOPED_TRACE (host.name);
        auto args = arguments (host, "0.5", folder.getChildFile ("paced.wav"));
        args.add ("--realtime");
        const auto started = juce::Time::getMillisecondCounterHiRes();
        const auto run = runTool (host.program, args);
        const auto elapsedMs = juce::Time::getMillisecondCounterHiRes() - started;
        EXPECT_EQ (run.exitCode, 0) << run.output;
        EXPECT_TRUE (run.output.contains (", real-time\n")) << run.output;
        // The last of 0.5 s of blocks of 512 at 48 kHz is due 0.489 s after the first.
        EXPECT_GE (elapsedMs, 1000.0 * (24000 - 512) / 48000.0) << run.output;
    }
    folder.deleteRecursively();
}
} // namespace quorvane::test::renderfiles
