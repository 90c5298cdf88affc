/*
 * Tests the 4 and 6 Band Split devices through the RuntimeDevice fixture, with every test run once
 * for each SplitType. A Split commits crossover frequencies or the linear-phase switch and then
 * calls block(), because committed values only reach the unit at a block. The minimum-phase bands
 * are checked sample by sample against an AllpassChain reference and for a flat summed magnitude.
 * The linear-phase bands are checked for a sum that is a single unit impulse at the reported
 * latency. Path switches are checked against a freshly built unit fed the same input.
 */
#include "engine/units/BandSplitTestSignals.h"

#include "catalogue/filters/DataModelBandSplitDevice.h"
#include "datamodel/DataModelFrequencyModTarget.h"
#include "engine/units/dsp/DspTestSignals.h"
#include "units/dsp/BandSplitter.h"
#include "units/filters/SynthBandSplitDeviceBase.h"

#include <gtest/gtest.h>

namespace tarvex::test
{
namespace
{
// The 4 and 6 Band Split, driven alike: numBands outputs at numBands - 1 crossovers.
struct SplitType
{
    // typeId picks the device the fixture builds, numBands is its number of outputs, and defaults
    // holds its numBands - 1 default crossovers in Hz, lowest first.
    int typeId, numBands;
    std::vector<float> defaults;
};

const SplitType quad { 3200, 4, { 200.0f, 1000.0f, 4000.0f } };
const SplitType six { 3250, 6, { 200.0f, 500.0f, 1000.0f, 3000.0f, 6000.0f } };

// type is a reference, so the SplitType it is built from must outlive the Split; quad, six and the
// value behind GetParam() all do.
struct Split : RuntimeDevice<DataModelBandSplitDevice>
{
    Split (const SplitType& splitType, double rate = 48000.0) : RuntimeDevice (splitType.typeId, rate), type (splitType) {}

    // The static_cast relies on both type ids building a unit derived from
    // SynthBandSplitDeviceBase.
    SynthBandSplitDeviceBase& runtime() { return static_cast<SynthBandSplitDeviceBase&> (*unit); }

    // Sets and commits the crossovers, lowest first; they take effect from the next block.
    void setCrossovers (const std::vector<float>& hz)
    {
        // Mod target i is taken to be the frequency target of crossover i; the reference form of
        // dynamic_cast throws std::bad_cast if it is not one.
        for (size_t i = 0; i < hz.size(); ++i)
            set (dynamic_cast<DataModelFrequencyModTarget&> (*device.getModTargets()[i]).frequency, hz[i]);
        // A single block after all the sets, so every crossover changes at the same block.
        block();
    }

    void setLinearPhase (bool on)
    {
        set (device.getLinearPhase(), on);
        block();
    }

    // Settles the crossover smoothers on their targets with silence, then clears the filters.
    void settle()
    {
        // Feeding silence lets the smoothers reach their targets without the filters storing any
        // signal, and resetState then clears what they hold, so the split starts at rest like the
        // reference chain.
        for (int i = 0; i < 2000; ++i)
            sample ({});
        unit->resetState();
    }

    const SplitType& type;
};

// The input through the second-order allpass of each crossover in turn: what the minimum-phase
// bands sum to, in any crossover order.
struct AllpassChain
{
    // One BandSplitter per crossover, kept in the order given and not sorted, so a crossed set is
    // also tested against an unsorted chain.
    AllpassChain (double rate, const std::vector<float>& hz) : sections (hz.size())
    {
        for (size_t i = 0; i < hz.size(); ++i)
        {
            sections[i].prepare (rate);
            sections[i].setCutoff (hz[i]);
        }
    }

    Frame process (Frame x)
    {
        // Each allpass works in place and feeds the next one; allpasses in series give the same
        // result in any order, which is why crossed sets can share this reference.
        for (auto& section : sections)
            section.allpassStereo (x.left, x.right, x.left, x.right);
        return x;
    }

    std::vector<BandSplitter> sections;
};

class MultiBandSplit : public ::testing::TestWithParam<SplitType>
{
};
} // namespace

TEST_P (MultiBandSplit, MinimumPhaseBandsSumToTheCrossoverAllpassesWithoutLatency)
{
    const auto& type = GetParam();

    // The defaults, an ascending set from the range ends and a crossed set, used as given.
    std::vector<std::vector<float>> sets { type.defaults };
    sets.push_back (type.numBands == 4 ? std::vector<float> { 20.0f, 2000.0f, 16000.0f }
                                       : std::vector<float> { 20.0f, 90.0f, 800.0f, 9000.0f, 16000.0f });
    sets.push_back (type.numBands == 4 ? std::vector<float> { 3000.0f, 150.0f, 700.0f }
                                       : std::vector<float> { 5000.0f, 100.0f, 2500.0f, 400.0f, 12000.0f });

    for (const auto& hz : sets)
    {
        SCOPED_TRACE (juce::String (hz.front()) + " Hz first");
        Split split (type);
        split.setCrossovers (hz);
        split.settle();
        // Built only after settle(), so both paths start from silence at the same crossovers and
        // rate.
        AllpassChain reference (split.engineRate, hz);

        for (const float x : noise (3000, 11))
        {
            // The right channel gets -0.5 times the left, so the two channels differ and any
            // mix-up between them would show.
            split.sample ({ x, -0.5f * x });
            Frame sum;
            for (int band = 0; band < type.numBands; ++band)
            {
                sum.left += split.output (band).left;
                sum.right += split.output (band).right;
            }

            const auto expected = reference.process ({ x, -0.5f * x });
            ASSERT_NEAR (sum.left, expected.left, 2.0e-5f);
            ASSERT_NEAR (sum.right, expected.right, 2.0e-5f);
            ASSERT_EQ (split.input (0), Frame {});
        }
    }
}

TEST_P (MultiBandSplit, MinimumPhaseDefaultsSumFlatAndTheLowestBandIsHalfAtTheFirstCrossover)
{
    const auto& type = GetParam();
    Split split (type);
    // block() with nothing set commits the default crossovers.
    split.block();

    // Band responses to one impulse, then their sum.
    const int length = 16384;
    // 16384 samples, so the recursive band tails are captured before the sum is measured.
    std::vector<std::vector<double>> bands ((size_t) type.numBands, std::vector<double> ((size_t) length));
    std::vector<double> sum ((size_t) length);

    for (int n = 0; n < length; ++n)
    {
        split.sample ({ n == 0 ? 1.0f : 0.0f, 0.0f });
        for (int band = 0; band < type.numBands; ++band)
        {
            bands[(size_t) band][(size_t) n] = split.output (band).left;
            sum[(size_t) n] += split.output (band).left;
        }
    }

    // Frequencies grow by 5% per step from 20 Hz, giving about 145 check points below 23 kHz.
    for (double f = 20.0; f < 23000.0; f *= 1.05)
        ASSERT_NEAR (magnitudeDecibels (sum, f, split.engineRate), 0.0, 0.01) << f << " Hz";

    // -6.02 dB is 20·log10(0.5): at the first crossover the lowest band passes half the amplitude.
    EXPECT_NEAR (magnitudeDecibels (bands[0], type.defaults[0], split.engineRate), -6.02, 0.01);
}

TEST_P (MultiBandSplit, LinearPhaseBandsSumToTheInputDelayedByFortyEightMilliseconds)
{
    const auto& type = GetParam();

    struct Case
    {
        double rate;
        int latency;
    };

    // Both latencies are 48 ms in samples: 0.048 × 48000 = 2304 and 0.048 × 44100 ≈ 2117.
    for (const auto& c : { Case { 44100.0, 2048 + 69 }, Case { 48000.0, 2048 + 256 } })
    {
        // The defaults and a crossed set, which the splitter sees made ascending.
        for (const bool crossed : { false, true })
        {
            SCOPED_TRACE (juce::String (c.rate) + (crossed ? " crossed" : ""));
            Split split (type, c.rate);
            auto hz = type.defaults;
            if (crossed)
                std::reverse (hz.begin(), hz.end());
            split.setCrossovers (hz);
            split.setLinearPhase (true);
            EXPECT_EQ (split.runtime().getLinearPhaseLatency(), c.latency);

            // The response runs 300 samples past the latency, so echoes after the peak would also
            // fail the check.
            const auto sum = summedImpulseResponse (split, type.numBands, c.latency + 300);
            for (int n = 0; n < (int) sum.size(); ++n)
                ASSERT_NEAR (sum[(size_t) n], n == c.latency ? 1.0 : 0.0, 1.0e-5) << n;
        }
    }
}

TEST_P (MultiBandSplit, LinearPhaseRaisesACrossoverBelowTheOneBeneathItSoItsBandIsSilent)
{
    const auto& type = GetParam();
    Split split (type);
    auto hz = type.defaults;
    hz[1] = 100.0f; // below the first crossover: band 1 closes
    split.setCrossovers (hz);
    split.setLinearPhase (true);
    split.settle();

    // The array is sized for the 6 Band Split; the 4 Band Split uses only its first four entries.
    double energy[6] {};
    for (const float x : noise (8000, 5))
    {
        split.sample ({ x, x });
        // Band 1 must be exactly zero on every sample, not just quiet.
        ASSERT_EQ (split.output (1), Frame {});
        for (int band = 0; band < type.numBands; ++band)
            energy[band] += std::abs (split.output (band).left);
    }

    for (int band = 0; band < type.numBands; ++band)
        if (band != 1)
        {
            // Any band other than band 1 must carry more than 1.0 in summed absolute samples over
            // the 8000 noise samples.
            EXPECT_GT (energy[band], 1.0) << band;
        }
}

TEST_P (MultiBandSplit, SwitchingPathsStartsTheNewPathAsAFreshUnitWould)
{
    const auto& type = GetParam();
    const auto input = noise (6000, 9);

    Split split (type);
    // The split first runs the default minimum-phase path on noise, so the first switch has filter
    // state it must drop.
    split.block();
    for (const float x : input)
        split.sample ({ x, -x });

    // Each switch takes effect at the next block, and the new path starts from silence, exactly as
    // a unit made with that setting.
    for (const bool linear : { true, false, true })
    {
        SCOPED_TRACE (linear);
        // Each pass flips the path of a unit that has just processed the whole input, so every
        // switch leaves old state behind.
        split.setLinearPhase (linear);

        Split fresh (type);
        fresh.setLinearPhase (linear);

        for (const float x : input)
        {
            split.sample ({ x, -x });
            fresh.sample ({ x, -x });
            for (int band = 0; band < type.numBands; ++band)
                ASSERT_EQ (split.output (band), fresh.output (band)) << band;
        }
    }
}

// The name generator turns the two parameters into "4Bands" and "6Bands".
INSTANTIATE_TEST_SUITE_P (SynthBandSplitDevices, MultiBandSplit, ::testing::Values (quad, six),
                          [] (const auto& info) { return std::to_string (info.param.numBands) + "Bands"; });
} // namespace tarvex::test
