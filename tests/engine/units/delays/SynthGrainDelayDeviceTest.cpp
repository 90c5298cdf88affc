/*
 * Checks the grain delay unit: when grains start on each channel, how untransposed grains rebuild
 * the delayed input, how transposed grains slide their read offset, the hold of long synced
 * delays, and the stability of the mix and feedback. Each test configures a fresh fixture, which
 * runs one block so the unit reads the values, and then steps samples while inspecting grain slots
 * through the unit's accessors.
 */
#include "DelayTestSupport.h"

#include "catalogue/delays/DataModelGrainDelayDevice.h"
#include "units/delays/SynthGrainDelayDevice.h"

#include <gtest/gtest.h>

namespace tarvex::test
{
namespace
{
// configure sets delay, pitch, grain rate and a fully wet mix, then runs one block so the unit
// takes them in.
struct GrainDelay : RuntimeDevice<DataModelGrainDelayDevice>
{
    GrainDelay() : RuntimeDevice (5400) {}

    SynthGrainDelayDevice& grains() { return dynamic_cast<SynthGrainDelayDevice&> (*unit); }

    void configure (float seconds, float pitch, float rate = 1.0f)
    {
        setDuration (device.getDelayTime(), seconds);
        set (device.getPitch().generic, pitch);
        set (device.getRate().generic, rate);
        set (device.getDryWet().generic, 1.0f);
        block();
    }
};
} // namespace

TEST (SynthGrainDelayDevice, GrainsStartEveryHalfGrainTheRightOnesAQuarterLater)
{
    GrainDelay grain;
    // 289024 is six seconds at 48 kHz plus 1024.
    EXPECT_EQ (grain.grains().getRingLength(), 289024);

    // At rate 1 a grain lasts 48000 samples and a new one starts every 24000; the 0.25 s delay
    // gives the read offset 12000.
    grain.configure (0.25f, 0.0f, 1.0f);
    grain.sample ({});

    const auto& left = grain.grains().getGrain (0, 0);
    const auto& right = grain.grains().getGrain (1, 0);
    EXPECT_EQ (left.length, 48000.0f);
    EXPECT_EQ (left.position, 1.0f);
    EXPECT_EQ (left.readOffset, 12000.0f);
    EXPECT_EQ (right.length, 48000.0f);
    EXPECT_EQ (right.position, -11999.0f) << "waits a quarter grain";
    // After one sample the left grain is at position 1, and the right one, started 12000 back, is
    // at -11999. The countdown is 24000 - 1.
    EXPECT_EQ (grain.grains().getCountdown(), 23999);

    for (int i = 1; i < 24000; ++i)
        grain.sample ({});

    // Slot 1 of the left channel stays empty until the 24000th sample, where the countdown runs
    // out.
    EXPECT_EQ (grain.grains().getGrain (0, 1).length, 0.0f);
    grain.sample ({});
    EXPECT_EQ (grain.grains().getGrain (0, 1).length, 48000.0f) << "the next grain starts half a grain later";
    EXPECT_EQ (grain.grains().getGrain (0, 1).position, 1.0f);

    // An odd interval is made even: 48000 / 7 = 6857.1 gives 6858.
    GrainDelay odd;
    odd.configure (0.25f, 0.0f, 7.0f);
    odd.sample ({});
    EXPECT_EQ (odd.grains().getGrain (0, 0).length, 6858.0f);
    // The countdown is half the even interval less the sample already played: 6858 / 2 - 1 = 3428.
    EXPECT_EQ (odd.grains().getCountdown(), 3428);
}

TEST (SynthGrainDelayDevice, UntransposedGrainsSumToTheDelayedInput)
{
    GrainDelay grain;
    grain.configure (0.25f, 0.0f, 1.0f);

    // 110000 samples give the grains time to fill. From sample 60000 the output equals the input
    // 12000 samples back, and the right channel keeps its -0.5 scale.
    const auto input = noise (110000);
    for (int i = 0; i < (int) input.size(); ++i)
    {
        const float x = input[(size_t) i];
        const auto out = grain.sample ({ x, -0.5f * x });

        if (i >= 60000)
        {
            ASSERT_NEAR (out.left, input[(size_t) (i - 12000)], 1.0e-5f) << i;
            ASSERT_NEAR (out.right, -0.5f * input[(size_t) (i - 12000)], 1.0e-5f) << i;
        }
    }
}

TEST (SynthGrainDelayDevice, TransposedGrainsSlideTheirReadOffset)
{
    GrainDelay up;
    // An octave up doubles the read speed, so the offset moves by 1 - 2 = -1 per sample. The
    // values here fit a start offset of delay + (k - 1) × 24000, i.e. 24000 + 24000 = 48000.
    up.configure (0.5f, 12.0f, 1.0f);
    up.sample ({});
    const auto& grain = up.grains().getGrain (0, 0);
    EXPECT_EQ (grain.increment, -1.0f);
    EXPECT_EQ (grain.readOffset, 47999.0f) << "starts at 48000 and falls by 1 a sample";

    for (int i = 0; i < 99; ++i)
        up.sample ({});
    EXPECT_EQ (grain.readOffset, 47900.0f);

    // With the delay shorter than half a grain the offset reaches 0 and then stays there.
    GrainDelay close;
    // The 4800-sample delay gives a start offset of 4800 + 24000 = 28800, which falls to 0 within
    // the 30000 samples; the increment is then 0 too.
    close.configure (0.1f, 12.0f, 1.0f);
    for (int i = 0; i < 30000; ++i)
        close.sample ({});
    EXPECT_EQ (close.grains().getGrain (0, 0).readOffset, 0.0f);
    EXPECT_EQ (close.grains().getGrain (0, 0).increment, 0.0f);

    // Down two octaves: k = 1/4, the offset starts below the delay and grows by 3/4 a sample.
    GrainDelay down;
    down.configure (1.0f, -24.0f, 1.0f);
    down.sample ({});
    EXPECT_EQ (down.grains().getGrain (0, 0).increment, 0.75f);
    // The 1 s delay is 48000 and (1/4 - 1) × 24000 = -18000; the one sample played adds 0.75.
    EXPECT_EQ (down.grains().getGrain (0, 0).readOffset, 48000.0f - 18000.0f + 0.75f);
}

TEST (SynthGrainDelayDevice, SyncedDelaysAreHeldInsideTheRing)
{
    GrainDelay grain;
    grain.configure (0.25f, 0.0f, 1.0f);
    // 64 s exceeds the ring, so the read offset is held at 240000, five seconds at 48 kHz.
    setSyncedDuration (grain.device.getDelayTime(), 32); // 64 s at 120 bpm
    grain.block();

    grain.sample ({ 1.0f, 1.0f });
    EXPECT_EQ (grain.grains().getGrain (0, 0).readOffset, 240000.0f);

    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE (std::isfinite (grain.sample ({ 0.5f, 0.5f }).left));
}

TEST (SynthGrainDelayDevice, DryWetAndFeedback)
{
    GrainDelay grain;
    // Rate 100 with a 10 ms delay gives short grains. A two-second sine through 0.9 feedback must
    // stay finite and below 16.
    grain.configure (0.01f, 0.0f, 100.0f);
    grain.set (grain.device.getDryWet().generic, 0.5f);
    grain.set (grain.device.getFeedback().generic, 0.9f);

    Frame out;
    for (int i = 0; i < 96000; ++i)
    {
        const float x = std::sin ((float) i * 0.05f);
        out = grain.sample ({ x, x });
        ASSERT_TRUE (std::isfinite (out.left) && std::abs (out.left) < 16.0f) << i;
    }

    // Full dry plus full wet: a new grain opens with a window of 0, so only the dry input sounds.
    GrainDelay dry;
    // At a 0.5 mix the dry input passes at full level, so the first output equals the first input.
    dry.configure (0.01f, 0.0f, 100.0f);
    dry.set (dry.device.getDryWet().generic, 0.5f);
    EXPECT_EQ (dry.sample ({ 0.25f, -0.25f }), (Frame { 0.25f, -0.25f }));
}
} // namespace tarvex::test
