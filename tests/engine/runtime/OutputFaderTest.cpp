#include "runtime/OutputFader.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tarvex::test
{
namespace
{
// What one block of ones came out as.
enum class Shape
{
    unchanged,
    fadingOut,
    fadingIn,
    silent,
    other
};

std::ostream& operator<< (std::ostream& os, Shape shape)
{
    constexpr const char* names[] { "unchanged", "fading out", "fading in", "silent", "other" };
    return os << names[(int) shape];
}

Shape shapeOf (const juce::AudioBuffer<float>& buffer)
{
    const int n = buffer.getNumSamples();

    auto matches = [&] (auto gainAt)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < n; ++i)
                if (std::abs (buffer.getSample (c, i) - gainAt (i)) > 1.0e-6f)
                    return false;
        return true;
    };

    if (matches ([] (int) { return 1.0f; }))
        return Shape::unchanged;
    if (matches ([] (int) { return 0.0f; }))
        return Shape::silent;
    if (matches ([n] (int i) { return 1.0f - (float) i / (float) n; }))
        return Shape::fadingOut;
    if (matches ([n] (int i) { return (float) i / (float) n; }))
        return Shape::fadingIn;
    return Shape::other;
}

struct FaderRun
{
    FaderRun (int samplesPerBlock, double latencySamples) : blockSize (samplesPerBlock), latency (latencySamples) {}

    Shape block (bool mute, bool nonRealtime = false)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 1.0f, blockSize);

        fader.process (buffer, mute, nonRealtime, latency);
        return shapeOf (buffer);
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

        const int silentBlocks = (int) std::ceil (latency / blockSize);

        for (int i = 0; i < silentBlocks; ++i)
            EXPECT_EQ (run.block (false), Shape::silent) << i;

        EXPECT_EQ (run.block (false), Shape::fadingIn);
        EXPECT_EQ (run.block (false), Shape::unchanged);
    }
}

TEST (OutputFader, MuteWhileWaitingStartsTheWaitAgain)
{
    FaderRun run (256, 600.0);
    run.play();
    run.block (true);

    EXPECT_EQ (run.block (false), Shape::silent);
    EXPECT_EQ (run.block (false), Shape::silent);
    EXPECT_EQ (run.block (true), Shape::silent);
    EXPECT_EQ (run.fader.getState(), OutputFader::silent);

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
        EXPECT_EQ (run.block (false, true), Shape::unchanged);
        EXPECT_EQ (run.block (true, true), Shape::unchanged);

        if (latency > 0.0)
        {
            EXPECT_EQ (run.block (false), Shape::silent);
            EXPECT_EQ (run.block (false), Shape::silent);
        }

        EXPECT_EQ (run.block (false), Shape::fadingIn) << latency;
        EXPECT_EQ (run.block (false), Shape::unchanged) << latency;
    }
}
} // namespace tarvex::test
