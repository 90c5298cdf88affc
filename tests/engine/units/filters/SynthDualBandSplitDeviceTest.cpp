/*
 * Tests the two-band split, built by type id 3100, through the RuntimeDevice fixture. In minimum
 * phase, low plus high must equal a single BandSplitter allpass at the crossover, and the summed
 * magnitude must be flat. In linear phase, the summed impulse must be one unit at the reported
 * latency at three rates. The linear-phase switch must reach the unit only at block().
 */
#include "engine/units/BandSplitTestSignals.h"

#include "catalogue/filters/DataModelDualBandSplitDevice.h"
#include "engine/units/dsp/DspTestSignals.h"
#include "units/dsp/BandSplitter.h"
#include "units/filters/SynthDualBandSplitDevice.h"

#include <gtest/gtest.h>

namespace tarvex::test
{
namespace
{
struct DualSplit : RuntimeDevice<DataModelDualBandSplitDevice>
{
    explicit DualSplit (double rate = 48000.0) : RuntimeDevice (3100, rate) {}

    SynthDualBandSplitDevice& runtime() { return static_cast<SynthDualBandSplitDevice&> (*unit); }

    void setLinearPhase (bool on)
    {
        set (device.getLinearPhase(), on);
        block();
    }
};
} // namespace

TEST (SynthDualBandSplitDevice, MinimumPhaseLowPlusHighIsTheAllpassAndFlat)
{
    DualSplit split;
    // set() only commits the 1200 Hz value; the block() that follows passes it to the unit.
    split.set (split.device.getCrossover().frequency, 1200.0f);
    split.block();

    BandSplitter allpass;
    allpass.prepare (split.engineRate);
    allpass.setCutoff (1200.0);

    for (const float x : noise (3000, 11))
    {
        Frame expected;
        // The reference allpass and the device both start from rest and see the same stereo
        // sample, with the right channel negated.
        allpass.allpassStereo (x, -x, expected.left, expected.right);
        split.sample ({ x, -x });
        ASSERT_NEAR (split.output (0).left + split.output (1).left, expected.left, 1.0e-6f);
        ASSERT_NEAR (split.output (0).right + split.output (1).right, expected.right, 1.0e-6f);
    }

    // A separate unit at the default crossover, so the noise run above leaves no state in the
    // impulse response.
    DualSplit fresh;
    fresh.block();
    const auto sum = summedImpulseResponse (fresh, 2, 16384);
    for (double f = 20.0; f < 23000.0; f *= 1.1)
        ASSERT_NEAR (magnitudeDecibels (sum, f, fresh.engineRate), 0.0, 0.01) << f << " Hz";
}

TEST (SynthDualBandSplitDevice, LinearPhaseImpulseSumsToExactlyTheLatency)
{
    struct Case { double rate; int bandDelay, latency; };

    // Each latency is 48 ms at its rate: 0.048 × 48000 = 2304, 0.048 × 44100 ≈ 2117, 0.048 ×
    // 192000 = 9216.
    for (const auto& c : { Case { 48000.0, 256, 2304 }, Case { 44100.0, 69, 2117 }, Case { 192000.0, 1024, 9216 } })
    {
        SCOPED_TRACE (c.rate);
        DualSplit split (c.rate);
        split.setLinearPhase (true);
        EXPECT_TRUE (split.runtime().isLinearPhase());
        EXPECT_EQ (split.runtime().getBandDelay(), c.bandDelay);
        EXPECT_EQ (split.runtime().getLinearPhaseLatency(), c.latency);

        const auto sum = summedImpulseResponse (split, 2, c.latency + 300);
        for (int n = 0; n < (int) sum.size(); ++n)
            ASSERT_NEAR (sum[(size_t) n], n == c.latency ? 1.0 : 0.0, 1.0e-5) << n;
    }
}

TEST (SynthDualBandSplitDevice, TheSwitchIsReadOncePerBlock)
{
    DualSplit split;
    split.block();
    // Committed without a block, so the unit has not read it yet.
    split.set (split.device.getLinearPhase(), true);

    // Until the next block the unit keeps the zero-latency path.
    split.sample ({ 1.0f, 1.0f });
    // A nonzero sum on the very first sample shows the zero-latency path is still running.
    EXPECT_NE (split.output (0).left + split.output (1).left, 0.0f);
    EXPECT_FALSE (split.runtime().isLinearPhase());

    split.block();
    EXPECT_TRUE (split.runtime().isLinearPhase());
    split.sample ({ 1.0f, 1.0f });
    // Right after the switch the linear path is still filling its delay, so the high band's first
    // sample is silent.
    EXPECT_EQ (split.output (1), Frame {});
}
} // namespace tarvex::test
