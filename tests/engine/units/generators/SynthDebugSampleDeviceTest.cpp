#include "engine/units/RuntimeDeviceFixture.h"

#include "catalogue/generators/DataModelDebugSampleDevice.h"
#include "support/AllocationCounter.h"
#include "support/SampleFileFixtures.h"
#include "units/generators/SynthDebugSampleDevice.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarvex::test
{
namespace
{
// Offline, so that each block waits for the sample loader as a render does.
struct SamplePlayer : RuntimeDevice<DataModelDebugSampleDevice>
{
    SamplePlayer() : RuntimeDevice (10010) { context.nonRealtime = true; }

    void load (const juce::String& path)
    {
        set (device.getPath(), path);
        block();
    }

    void reset() { runCommand (*unit, CommandIndex::resetState); }

    std::vector<Frame> play (int n)
    {
        std::vector<Frame> out ((size_t) n);
        for (auto& frame : out)
            frame = sample ({});
        return out;
    }

    const SampleFileManager::SampleEntry* held() const { return dynamic_cast<SynthDebugSampleDevice&> (*unit).getSample(); }
};

float ramp (int channel, int frame) { return (channel == 0 ? 1.0f : -1.0f) * (float) (frame + 1) / 128.0f; }

void expectRamp (const std::vector<Frame>& out, int frames, bool mono)
{
    for (int i = 0; i < (int) out.size(); ++i)
    {
        const float left = i < frames ? ramp (0, i) : 0.0f;
        const float right = i < frames ? (mono ? left : ramp (1, i)) : 0.0f;
        ASSERT_NEAR (out[(size_t) i].left, left, 1e-4f) << i;
        ASSERT_NEAR (out[(size_t) i].right, right, 1e-4f) << i;
    }
}
} // namespace

TEST (SynthDebugSampleDevice, PlaysOnceFromEachReset)
{
    const TemporaryFolder folder;
    folder.write ("s.wav", makeWav ({ .numChannels = 2, .numFrames = 100, .sample = ramp }));
    SamplePlayer player;
    player.load (folder.path ("s.wav"));
    ASSERT_NE (player.held(), nullptr);

    EXPECT_EQ (player.play (10), std::vector<Frame> (10)) << "a load leaves the player idle until a reset";

    player.reset();
    expectRamp (player.play (150), 100, false);

    player.reset();
    expectRamp (player.play (120), 100, false);
}

TEST (SynthDebugSampleDevice, NewPathStopsPlaybackAndMissingPathKeepsTheOldFile)
{
    const TemporaryFolder folder;
    folder.write ("a.wav", makeWav ({ .numChannels = 2, .numFrames = 100, .sample = ramp }));
    folder.write ("mono.wav", makeWav ({ .numChannels = 1, .numFrames = 40, .sample = ramp }));
    SamplePlayer player;
    player.load (folder.path ("a.wav"));
    player.reset();
    player.play (5);

    player.load (folder.path ("mono.wav"));
    EXPECT_EQ (player.play (5), std::vector<Frame> (5));

    player.reset();
    expectRamp (player.play (60), 40, true);

    player.load (folder.path ("missing.wav"));
    player.load ({});
    player.reset();
    expectRamp (player.play (60), 40, true);
}

TEST (SynthDebugSampleDevice, TakingAFileAndPlayingDoNotAllocate)
{
    const TemporaryFolder folder;
    folder.write ("a.wav", makeWav ({ .numFrames = 300 }));
    folder.write ("b.wav", makeWav ({ .numChannels = 2, .numFrames = 200 }));
    SamplePlayer player;
    const juce::String a = folder.path ("a.wav"), b = folder.path ("b.wav");
    player.load (a);
    // Warm the hand-over: both files known to the cache before counting.
    player.load (b);
    player.load (a);

    float peak = 0.0f;
    const quorvane::test::AllocationCounter counter;
    for (int block = 0; block < 8; ++block)
    {
        player.device.getPath().committedValue = block % 2 == 0 ? b : a;
        player.block();
        player.reset();
        for (int i = 0; i < 64; ++i)
            peak = std::max (peak, std::abs (player.sample ({}).left));
        player.publish();
    }

    EXPECT_EQ (counter.allocations(), 0);
    EXPECT_GT (peak, 0.0f);
}
} // namespace tarvex::test
