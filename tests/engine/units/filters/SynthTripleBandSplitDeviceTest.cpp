/*
 * Tests the three-band splitter runtime in both its minimum-phase tree path and its linear-phase
 * path. ReferenceTree rebuilds the minimum-phase tree from two BandSplitter instances, so each
 * band can be compared sample for sample. The tests check that the bands sum flat, that crossed
 * crossovers are used as given, the crossover glide, the linear-phase latency that adds up to 48
 * ms at each rate, and that switching paths starts the new path from silence.
 */
#include "engine/units/BandSplitTestSignals.h"

#include "catalogue/filters/DataModelTripleBandSplitDevice.h"
#include "engine/units/dsp/DspTestSignals.h"
#include "units/dsp/BandSplitter.h"
#include "units/dsp/LinearPhaseBandSplitter.h"
#include "units/filters/SynthTripleBandSplitDevice.h"

#include <gtest/gtest.h>

namespace tarvex::test
{
namespace
{
struct TripleSplit : RuntimeDevice<DataModelTripleBandSplitDevice>
{
    // Unlike the other fixtures, this one does not call block() here; tests call block() or
    // setLinearPhase, which calls it.
    explicit TripleSplit (double rate = 48000.0) : RuntimeDevice (3150, rate) {}

    SynthTripleBandSplitDevice& runtime() { return static_cast<SynthTripleBandSplitDevice&> (*unit); }

    // Only sets the two crossovers; callers must call block() afterwards for the change to take
    // effect.
    void setCrossovers (float low, float high)
    {
        set (device.getLowCrossover().frequency, low);
        set (device.getHighCrossover().frequency, high);
    }

    void setLinearPhase (bool on)
    {
        set (device.getLinearPhase(), on);
        block();
    }
};

// The minimum-phase tree built by hand from two splitters: low through the high allpass, then mid
// and high from the upper part.
struct ReferenceTree
{
    ReferenceTree (double rate, double low, double high)
    {
        lowSplitter.prepare (rate);
        highSplitter.prepare (rate);
        lowSplitter.setCutoff (low);
        highSplitter.setCutoff (high);
    }

    void process (float x, Frame& low, Frame& mid, Frame& high)
    {
        float lowL, lowR, upperL, upperR;
        // The right input is −x, to match the split.sample ({ x, −x }) calls it is compared
        // against.
        lowSplitter.splitStereo (x, -x, lowL, lowR, upperL, upperR);
        highSplitter.splitStereo (upperL, upperR, mid.left, mid.right, high.left, high.right);
        // The low band goes through the high crossover's allpass so that it carries the same phase
        // shift that the high split gives the upper part.
        highSplitter.allpassStereo (lowL, lowR, low.left, low.right);
    }

    BandSplitter lowSplitter, highSplitter;
};
} // namespace

TEST (SynthTripleBandSplitDevice, MinimumPhaseBandsSumToUnitMagnitude)
{
    TripleSplit split;
    split.block();
    // The impulse responses of the three outputs are summed over 16384 samples; the loop checks
    // their magnitude in 5% steps from 20 Hz to 23 kHz, within 0.01 dB.
    const auto sum = summedImpulseResponse (split, 3, 16384);

    for (double f = 20.0; f < 23000.0; f *= 1.05)
        ASSERT_NEAR (magnitudeDecibels (sum, f, split.engineRate), 0.0, 0.01) << f << " Hz";
}

TEST (SynthTripleBandSplitDevice, MinimumPhaseUsesCrossedCrossoversAsTheyAre)
{
    TripleSplit split;
    // The low crossover sits above the high one; the reference is built with the same crossed
    // values, so the device must neither swap nor clamp them.
    split.setCrossovers (3000.0f, 1000.0f);
    split.block();
    ReferenceTree reference (split.engineRate, 3000.0, 1000.0);

    for (const float x : noise (2000, 7))
    {
        Frame low, mid, high;
        reference.process (x, low, mid, high);
        split.sample ({ x, -x });
        ASSERT_EQ (split.output (0), low);
        ASSERT_EQ (split.output (1), mid);
        ASSERT_EQ (split.output (2), high);
        ASSERT_EQ (split.input (0), Frame {});
    }
}

TEST (SynthTripleBandSplitDevice, CrossoversGlideWithTheFastestSmoothingTimeConstant)
{
    TripleSplit split;
    split.block();
    split.sample ({}); // lands on 500 / 4000 Hz

    split.setCrossovers (1000.0f, 2000.0f);
    split.block();

    // Each crossover moves by 1102.5 / rate of the remaining distance per sample: a time constant
    // of 1 / 1102.5 s.
    const float step = 1102.5f / (float) split.engineRate;
    float low = 500.0f, high = 4000.0f;
    ReferenceTree reference (split.engineRate, low, high);

    for (const float x : noise (400, 3))
    {
        // The reference cutoffs move before each sample is processed, matching a runtime that
        // updates the crossovers ahead of filtering.
        low += (1000.0f - low) * step;
        high += (2000.0f - high) * step;
        reference.lowSplitter.setCutoff (low);
        reference.highSplitter.setCutoff (high);

        Frame bands[3];
        reference.process (x, bands[0], bands[1], bands[2]);
        split.sample ({ x, -x });

        for (int band = 0; band < 3; ++band)
        {
            ASSERT_NEAR (split.output (band).left, bands[band].left, 1.0e-6f) << band;
            ASSERT_NEAR (split.output (band).right, bands[band].right, 1.0e-6f) << band;
        }
    }

    // The remaining gap is 500 × (1 − 0.02297)^400, about 0.046 Hz, which is inside 0.05.
    EXPECT_NEAR (low, 1000.0f, 0.05f); // 400 samples are about nine time constants
}

TEST (SynthTripleBandSplitDevice, LinearPhaseImpulseSumsToExactlyTheLatency)
{
    struct Case { double rate; int bandDelay, latency; };

    // 48 kHz: 2 × 1024 + 256 = 2304; 44.1 kHz: 2 × 1024 + 69 = 2117.
    for (const auto& c : { Case { 48000.0, 256, 2304 }, Case { 44100.0, 69, 2117 } })
    {
        SCOPED_TRACE (c.rate);
        TripleSplit split (c.rate);
        split.setLinearPhase (true);
        EXPECT_EQ (split.runtime().getBandDelay(), c.bandDelay);
        EXPECT_EQ (split.runtime().getLinearPhaseLatency(), c.latency);

        const auto sum = summedImpulseResponse (split, 3, c.latency + 600);
        for (int n = 0; n < (int) sum.size(); ++n)
            ASSERT_NEAR (sum[(size_t) n], n == c.latency ? 1.0 : 0.0, 1.0e-5) << n;
    }
}

TEST (SynthTripleBandSplitDevice, LinearPhaseLatencyIsFortyEightMillisecondsAtEveryEngineRate)
{
    // Engine rate, the splitter's block size, the band delay that makes up the rest of 48 ms.
    struct Row { double rate; int blockSize, bandDelay; };
    // At 44.1 kHz, 0.048 × 44100 = 2116.8, which rounds to 2117 = 2 × 1024 + 69. The block size
    // doubles with each doubling of the rate, and the band delay fills the remainder.
    const Row rows[] { { 44100.0, 1024, 69 }, { 48000.0, 1024, 256 }, { 88200.0, 2048, 138 }, { 96000.0, 2048, 512 },
                       { 176400.0, 4096, 275 }, { 192000.0, 4096, 1024 }, { 352800.0, 8192, 550 }, { 384000.0, 8192, 2048 } };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.rate);
        EXPECT_EQ (LinearPhaseBandSplitter::blockSizeForRate (row.rate), row.blockSize);

        TripleSplit split (row.rate);
        split.setLinearPhase (true);
        EXPECT_EQ (split.runtime().getBandDelay(), row.bandDelay);
        EXPECT_EQ (split.runtime().getLinearPhaseLatency(), 2 * row.blockSize + row.bandDelay);
        EXPECT_EQ (split.runtime().getLinearPhaseLatency(), juce::roundToInt (0.048 * row.rate));
    }
}

TEST (SynthTripleBandSplitDevice, LinearPhaseRaisesACrossedHighCrossoverSoTheMidIsSilent)
{
    TripleSplit split;
    split.setCrossovers (3000.0f, 1000.0f);
    split.setLinearPhase (true);

    double lowEnergy = 0.0;
    for (const float x : noise (6000, 5))
    {
        split.sample ({ x, x });
        // With crossed crossovers the mid band must be exactly silent, while the low band still
        // passes the noise, with its summed absolute level above 10.
        ASSERT_EQ (split.output (1), Frame {});
        lowEnergy += std::abs (split.output (0).left);
    }

    EXPECT_GT (lowEnergy, 10.0);
}

TEST (SynthTripleBandSplitDevice, SwitchingPathsRestartsTheNewPathFromSilence)
{
    TripleSplit split;
    split.setLinearPhase (true);
    const auto input = noise (5000, 9);
    for (const float x : input)
        split.sample ({ x, x });

    // Off: the tree starts from zeroed states, as a fresh one does.
    split.setLinearPhase (false);
    // A fresh reference tree matching the high band exactly shows that none of the tree's earlier
    // state survived the switch.
    ReferenceTree reference (split.engineRate, 500.0, 4000.0);
    for (const float x : input)
    {
        Frame bands[3];
        reference.process (x, bands[0], bands[1], bands[2]);
        split.sample ({ x, -x });
        ASSERT_EQ (split.output (2), bands[2]);
    }

    // On again: nothing of the earlier linear-phase history comes out. The band delays give
    // exact silence, and the sum stays silent until the latency has passed.
    split.setLinearPhase (true);
    const int latency = split.runtime().getLinearPhaseLatency();
    for (int n = 0; n < latency; ++n)
    {
        const float x = input[(size_t) n];
        split.sample ({ x, x });

        // The loop condition stops the exact-silence check at the band delay; after that only the
        // summed output is required to stay near 0.
        for (int band = 0; band < 3 && n < split.runtime().getBandDelay(); ++band)
            ASSERT_EQ (split.output (band), Frame {}) << n;

        const float sum = split.output (0).left + split.output (1).left + split.output (2).left;
        ASSERT_NEAR (sum, 0.0f, 1.0e-5f) << n;
    }
}
} // namespace tarvex::test
