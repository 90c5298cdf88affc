/*
 * Exercises an output fader on stereo blocks filled with 1, so the shape of each processed block
 * shows only the gain the fader applied. A mute fades out over one block. Silence then lasts the
 * latency rounded up to whole blocks, and a fade-in follows. Offline blocks pass untouched, and
 * the first realtime block after them counts as leaving silence.
 */
#include "BlockShape.h"

#include "runtime/OutputFader.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tarvex::test
{
namespace
{
using Shape = BlockShape;

// Each run keeps one fader, block size and latency for all of its blocks, so the fader's state
// carries over from block to block.
struct FaderRun
{
    FaderRun (int samplesPerBlock, double latencySamples) : blockSize (samplesPerBlock), latency (latencySamples) {}

    Shape block (bool mute, bool nonRealtime = false)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 1.0f, blockSize);

        fader.process (buffer, mute, nonRealtime, latency);
        return shapeOf (buffer, 1.0f);
    }

    // Brings the fader from its start to playing.
    void play()
    {
        while (fader.getState() != OutputFader::playing)
            block (false);
    }

    const int blockSize;
    const double latency;
    OutputFader fader;
};
} // namespace

TEST (OutputFader, MuteFadesOutThenWaitsTheLatencyInWholeBlocksThenFadesIn)
{
    struct Case
    {
        int blockSize;
        double latency;
    };

    for (const auto& [blockSize, latency] : { Case { 256, 0.0 }, Case { 256, 47.0 }, Case { 256, 512.0 }, Case { 64, 1000.0 },
                                              Case { 512, 512.5 } })
    {
        SCOPED_TRACE (testing::Message() << "block " << blockSize << ", latency " << latency);
        FaderRun run (blockSize, latency);
        run.play();

        EXPECT_EQ (run.block (true), Shape::fadingOut);
        EXPECT_EQ (run.block (true), Shape::silent);
        EXPECT_EQ (run.fader.getState(), OutputFader::silent);

        // Latency in whole blocks, rounded up: 47 at 256 gives 1, 512 at 256 gives 2, 1000 at 64
        // gives 16, 512.5 at 512 gives 2, and 0 gives none.
        const int silentBlocks = (int) std::ceil (latency / blockSize);

        for (int i = 0; i < silentBlocks; ++i)
            EXPECT_EQ (run.block (false), Shape::silent) << i;

        EXPECT_EQ (run.block (false), Shape::fadingIn);
        EXPECT_EQ (run.block (false), Shape::level);
    }
}

TEST (OutputFader, MuteWhileWaitingStartsTheWaitAgain)
{
    FaderRun run (256, 600.0);
    run.play();
    run.block (true);

    // A latency of 600 at 256 needs 3 silent blocks, and two of them have passed when the mute
    // comes.
    EXPECT_EQ (run.block (false), Shape::silent);
    EXPECT_EQ (run.block (false), Shape::silent);
    EXPECT_EQ (run.block (true), Shape::silent);
    EXPECT_EQ (run.fader.getState(), OutputFader::silent);

    // The wait starts over in full: 3 more silent blocks, not the 1 that was left before the mute.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (run.block (false), Shape::silent) << i;

    EXPECT_EQ (run.block (false), Shape::fadingIn);
}

TEST (OutputFader, OfflineBlocksPassAndTheFirstRealtimeBlockStartsFromSilence)
{
    for (const double latency : { 0.0, 300.0 })
    {
        FaderRun run (256, latency);

        // Offline: neither the start state nor a mute changes anything.
        EXPECT_EQ (run.block (false, true), Shape::level);
        EXPECT_EQ (run.block (true, true), Shape::level);

        // After offline blocks, a latency of 300 at 256 gives 2 silent blocks, while 0 fades in at
        // once.
        if (latency > 0.0)
        {
            EXPECT_EQ (run.block (false), Shape::silent);
            EXPECT_EQ (run.block (false), Shape::silent);
        }

        EXPECT_EQ (run.block (false), Shape::fadingIn) << latency;
        EXPECT_EQ (run.block (false), Shape::level) << latency;
    }
}
} // namespace tarvex::test
