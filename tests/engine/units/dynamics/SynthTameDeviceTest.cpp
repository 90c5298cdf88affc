/*
 * Tests SynthTameDevice, which finds spectral peaks standing above a smoothed envelope and pulls
 * them down, in a plain type (4070) and a side-chain type (4075). The Tame fixture plays signals
 * in blocks of 64 and publishes after each, as the engine does. The tests cover transform size and
 * delays per rate, the unchanged delayed input when off or at zero reduction, inversion,
 * block-value settings, the gain law, detection of a lone sine, frozen gains at zero speed,
 * side-chain detection, and display writes that need a reader. They also check that preparing
 * again at the same rate or at a rate with the same transform size leaves the output unchanged.
 * The display's write records are read by index: 0 for magnitudes, 2 and 3 for gain factors.
 */
#include "engine/units/RuntimeDeviceFixture.h"

#include "catalogue/dynamics/DataModelTameDevice.h"
#include "units/dynamics/SynthTameDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace tarvex::test
{
namespace
{
struct Tame : RuntimeDevice<DataModelTameDevice>
{
    explicit Tame (int typeId = 4070, double rate = 48000.0) : RuntimeDevice (typeId, rate) {}

    SynthTameDevice& runtime() { return dynamic_cast<SynthTameDevice&> (*unit); }
    // Channel 0 of the runtime, the one the left output comes from.
    const TameChannel& left() { return runtime().getChannel (0); }

    // Plays the signals in blocks of 64 (publishing after each) and returns the left outputs.
    template <typename Main, typename SideChain>
    std::vector<float> play (int numSamples, Main&& main, SideChain&& sideChain)
    {
        std::vector<float> out;
        for (int n = 0; n < numSamples; ++n)
        {
            if (n % 64 == 0)
                block();

            const float x = main (n);
            const float s = sideChain (n);
            out.push_back (sample ({ x, x }, { s, s }).left);

            if (n % 64 == 63)
                publish();
        }
        return out;
    }

    template <typename Main>
    std::vector<float> play (int numSamples, Main&& main)
    {
        // The same playback with a silent side-chain.
        return play (numSamples, main, [] (int) { return 0.0f; });
    }
};

// A sine of the given amplitude on an analysis bin of N = 1024 at 48 kHz (bin 16 is 750 Hz).
auto binSine (int bin, float amplitude)
{
    // A whole number of periods fits in 1024 samples; at 48 kHz bin b is b · 46.875 Hz, so 16 is
    // 750 Hz and 40 is 1875 Hz.
    return [=] (int n) { return amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * bin * n / 1024.0); };
}

std::vector<float> whiteNoise (int numSamples)
{
    // The fixed seed makes the noise repeat, so separate instances and runs see the same input.
    std::mt19937 generator (7);
    std::uniform_real_distribution<float> distribution (-0.5f, 0.5f);
    std::vector<float> noise ((size_t) numSamples);
    for (auto& x : noise)
        x = distribution (generator);
    return noise;
}

float toDb (float gain) { return 20.0f * std::log10 (gain); }
} // namespace

TEST (SynthTameDevice, TransformSizeAndDelaysFollowTheRate)
{
    struct Row
    {
        // The dry delay is 24 ms rounded to samples, or N if N is longer. At 44.1 kHz, 1058.4
        // rounds to 1058 and the wet path waits 1058 − 1024 = 34. At 64 kHz, 1536 < 2048, so both
        // paths take 2048 and the wet delay is 0.
        double rate;
        int fftSize, dryDelay;
    };

    // From just above 48 to 85.3 kHz and from 96 to 170.7 kHz the transform is longer than 24 ms:
    // there both paths are delayed by N, which the type reports.
    const Row rows[] {
        { 44100.0, 1024, 1058 }, { 48000.0, 1024, 1152 }, { 88200.0, 2048, 2117 }, { 96000.0, 2048, 2304 },
        { 176400.0, 4096, 4234 }, { 192000.0, 4096, 4608 }, { 352800.0, 8192, 8467 }, { 384000.0, 8192, 9216 },
        { 50000.0, 2048, 2048 }, { 64000.0, 2048, 2048 }, { 85000.0, 2048, 2048 }, { 128000.0, 4096, 4096 },
        { 170000.0, 4096, 4096 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.rate);
        Tame tame (4075, row.rate);
        EXPECT_EQ (tame.runtime().getFftSize(), row.fftSize);
        EXPECT_EQ (tame.left().getFftSize(), row.fftSize);
        EXPECT_TRUE (tame.left().hasSideChainTransform());
        EXPECT_EQ (tame.runtime().getDryDelay(), row.dryDelay);
        EXPECT_EQ (tame.runtime().getWetDelay(), row.dryDelay - row.fftSize);
        // The dry delay must equal the latency the data model reports for that rate, rounded.
        EXPECT_EQ (tame.runtime().getDryDelay(), juce::roundToInt (tame.device.getLatencySamples (row.rate)));
    }
}

TEST (SynthTameDevice, OffAndNoReductionGiveTheInputDelayedByTheLatency)
{
    const auto noise = whiteNoise (8192);
    const auto input = [&] (int n) { return noise[(size_t) n]; };

    // At 64 kHz the transform (2048) outlasts 24 ms (1536) and both paths take its length.
    for (const auto& [rate, latency] : { std::pair { 48000.0, (size_t) 1152 }, std::pair { 64000.0, (size_t) 2048 } })
    {
        for (const bool off : { true, false })
        {
            SCOPED_TRACE (rate);
            SCOPED_TRACE (off ? "off" : "reduce 0");
            for (const int typeId : { 4070, 4075 })
            {
                SCOPED_TRACE (typeId);
                Tame tame (typeId, rate);
                if (off)
                    tame.set (tame.device.getOn(), false);
                else
                    tame.set (tame.device.getReduction().generic, 0.0f);

                // Tame SC detects on a side-chain that has peaks; without reduction they do nothing.
                const auto out = tame.play ((int) noise.size(), input, binSine (16, 0.5f));

                // Before the latency the output must be 0, then the noise shifted by it. When off,
                // the output must be bit-exact; at zero reduction it passes through the transform,
                // so 1e-5 is allowed.
                for (size_t n = 0; n < out.size(); ++n)
                {
                    const float expected = n >= latency ? noise[n - latency] : 0.0f;
                    if (off)
                        ASSERT_EQ (out[n], expected) << n;
                    else
                        ASSERT_NEAR (out[n], expected, 1.0e-5f) << n;
                }
            }
        }
    }
}

TEST (SynthTameDevice, InvertWithNothingDetectedIsSilentButForDcAndNyquist)
{
    // An impulse has a flat spectrum, so no bin stands above the envelope.
    const auto impulse = [] (int n) { return n == 100 ? 1.0f : 0.0f; };

    Tame plain;
    const auto direct = plain.play (4096, impulse);
    // The impulse at sample 100 returns at 100 + 1152 = 1252.
    EXPECT_NEAR (direct[1252], 1.0f, 1.0e-3f);

    Tame inverted;
    inverted.set (inverted.device.getInvert(), true);
    for (const float x : inverted.play (4096, impulse))
        ASSERT_LT (std::abs (x), 0.01f);

    // "reduce" 0 detects nothing either: a sine between DC and Nyquist vanishes once its onset,
    // which has DC of its own, has passed.
    Tame neutral;
    neutral.set (neutral.device.getInvert(), true);
    neutral.set (neutral.device.getReduction().generic, 0.0f);
    const auto out = neutral.play (8192, binSine (40, 0.5f));
    // Only samples from 4096 on are checked, after the onset has passed.
    for (size_t n = 4096; n < out.size(); ++n)
        ASSERT_LT (std::abs (out[n]), 1.0e-5f) << n;
}

TEST (SynthTameDevice, BlockValuesSetLiftersRangeAndSmoothing)
{
    // Defaults at 48 kHz: lifters 16 and 128, bins 4 and 7, smoothing about 0.829.
    Tame tame;
    tame.block();
    const auto& channel = tame.left();
    EXPECT_EQ (channel.getCoarseLifter(), 16);
    EXPECT_EQ (channel.getFineLifter(), 128);
    EXPECT_EQ (channel.getStartBin(), 4);
    EXPECT_EQ (channel.getFullBin(), 7);
    EXPECT_NEAR (channel.getFrequencySmoothing(), 0.829029f, 1.0e-6f);

    // A resolution of 0 gives a coarse lifter of 2 and 1 gives 20; the fine lifter stays 8 times
    // the coarse one.
    for (const auto& [res, q] : { std::pair { 0.0f, 2 }, std::pair { 1.0f, 20 } })
    {
        tame.set (tame.device.getResolution(), res);
        tame.block();
        EXPECT_EQ (channel.getCoarseLifter(), q);
        EXPECT_EQ (channel.getFineLifter(), 8 * q);
    }
}

TEST (SynthTameDevice, GainLawAndThreshold)
{
    struct Row
    {
        float reduction, excess, threshold, expected;
    };

    // Reduction 1 takes exactly the excess, so 20 dB gives -20. Reduction 2 turns 20 into -80. An
    // excess below the threshold, a reduction of 0 or a NaN excess all give 0.
    const Row rows[] {
        { 1.0f, 20.0f, 12.0f, -20.0f }, { 2.0f, 20.0f, 12.0f, -80.0f }, { -2.0f, 20.0f, 12.0f, 12.0f },
        { -2.0f, 3.0f, 3.0f, 6.0f },    { 1.0f, 11.9f, 12.0f, 0.0f },   { 0.0f, 30.0f, 12.0f, 0.0f },
        { 1.0f, std::nanf (""), 0.0f, 0.0f },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.reduction) + ", " + juce::String (row.excess));
        // Compared exactly, so the law must land on these values without rounding error.
        EXPECT_EQ (TameChannel::targetGainDb (row.excess, TameChannel::gainLaw (row.reduction), row.threshold), row.expected);
    }
}

TEST (SynthTameDevice, LoneSineIsFoundAndPulledDown)
{
    Tame tame;
    auto& spectrum = tame.device.getSpectrum();
    spectrum.addReader();
    tame.play (48000, binSine (16, 0.5f));

    const auto& magnitudes = spectrum.getWriteRecord (0);
    // 512 values spaced 48000/1024 = 46.875 Hz apart. The 0.5 sine reads 0.25 at bin 16.
    EXPECT_EQ (magnitudes.count, 512);
    EXPECT_FLOAT_EQ (magnitudes.extra, 46.875f);
    EXPECT_NEAR (magnitudes.values[16], 0.25f, 1.0e-4f);

    const auto& channel = tame.left();
    EXPECT_NEAR (channel.getFineEnvelope()[32] - channel.getCoarseEnvelope()[32], 51.4f, 0.1f);

    const auto& factors = spectrum.getWriteRecord (2);
    // Bin 16 is pulled down about 48.7 dB and its neighbour 13 only to about 0.594. Record 3 holds
    // the same factor at bin 16.
    EXPECT_NEAR (toDb (factors.values[16]), -48.7f, 0.3f);
    EXPECT_NEAR (toDb (factors.values[13]), toDb (0.594f), 0.3f);
    EXPECT_EQ (spectrum.getWriteRecord (3).values[16], factors.values[16]);
    spectrum.removeReader();
}

TEST (SynthTameDevice, ZeroSpeedFreezesTheGainsOfTheFirstFrame)
{
    // The first frame holds one hop of the sine, a peak smeared by the window's edge: a low
    // threshold finds it.
    Tame tame;
    // Speed 0 with a low threshold of 3 dB.
    tame.set (tame.device.getSpeed().generic, 0.0f);
    tame.set (tame.device.getThreshold().generic, 3.0f);
    tame.play (257, binSine (16, 0.5f)); // one frame at hop 256

    // At least one of the first frame's 512 gains is below -3 dB. A different sine afterwards must
    // leave all of them identical.
    const std::vector<float> first (tame.left().getGainDb(), tame.left().getGainDb() + 512);
    EXPECT_LT (*std::min_element (first.begin(), first.end()), -3.0f);

    tame.play (4096, binSine (40, 0.5f));
    EXPECT_EQ (std::vector<float> (tame.left().getGainDb(), tame.left().getGainDb() + 512), first);
}

TEST (SynthTameDevice, SideChainDetectsWhileTheDisplayShowsTheMainInput)
{
    Tame tame (4075);
    auto& spectrum = tame.device.getSpectrum();
    spectrum.addReader();
    // The main input is a sine on bin 40 and the side-chain one on bin 16. The display shows the
    // main input, while the factors cut bin 16 by about 48.7 dB and leave bin 40 above 0.9.
    tame.play (48000, binSine (40, 0.5f), binSine (16, 0.5f));

    EXPECT_NEAR (spectrum.getWriteRecord (0).values[40], 0.25f, 1.0e-4f);
    EXPECT_LT (spectrum.getWriteRecord (0).values[16], 1.0e-4f);
    EXPECT_NEAR (toDb (spectrum.getWriteRecord (2).values[16]), -48.7f, 0.3f);
    EXPECT_GT (spectrum.getWriteRecord (2).values[40], 0.9f);
    spectrum.removeReader();
}

TEST (SynthTameDevice, WithoutAReaderNothingIsWrittenAndTheFrameStaysPending)
{
    Tame tame;
    // Without a reader the frame stays pending and record 0 holds no values. Adding a reader and
    // publishing writes it and clears the pending state.
    tame.play (1024, binSine (16, 0.5f));
    EXPECT_TRUE (tame.runtime().isFramePending());
    EXPECT_FALSE (tame.device.getSpectrum().hasNewData);
    EXPECT_EQ (tame.device.getSpectrum().getWriteRecord (0).count, 0);

    tame.device.getSpectrum().addReader();
    tame.publish();
    EXPECT_FALSE (tame.runtime().isFramePending());
    EXPECT_TRUE (tame.device.getSpectrum().hasNewData);
    tame.device.getSpectrum().removeReader();
}

TEST (SynthTameDevice, PreparingAgainAtTheSameRateChangesNothing)
{
    const auto noise = whiteNoise (4096);
    const auto input = [&] (int n) { return noise[(size_t) n % noise.size()]; };

    Tame once, twice;
    const auto a = once.play (3000, input);
    const auto b = twice.play (3000, input);
    // Re-preparing at the same rate after playing must not change what the next 3000 samples give.
    twice.unit->prepare (48000.0);

    EXPECT_EQ (a, b);
    EXPECT_EQ (once.play (3000, input), twice.play (3000, input));
}

TEST (SynthTameDevice, PlainTameResetsOnlyItsOwnTransformAcrossRates)
{
    // 44.1 and 48 kHz share N = 1024, so the second prepare and the reset only reset the
    // transforms; a plain channel has no side-chain transform to reset.
    Tame tame (4070, 44100.0);
    EXPECT_FALSE (tame.left().hasSideChainTransform());

    // The context's engine rate changes before prepare. 44.1 and 48 kHz share N = 1024, and the
    // dry delay becomes 1152.
    tame.context.setEngineRate (48000.0);
    tame.unit->prepare (48000.0);
    tame.unit->resetState();
    EXPECT_EQ (tame.runtime().getDryDelay(), 1152);
    EXPECT_FALSE (tame.left().hasSideChainTransform());

    tame.set (tame.device.getReduction().generic, 0.0f);
    const auto noise = whiteNoise (4096);
    // At zero reduction the output is then the noise delayed by the new 1152 samples.
    const auto out = tame.play ((int) noise.size(), [&] (int n) { return noise[(size_t) n]; });
    for (size_t n = 1152; n < out.size(); ++n)
        ASSERT_NEAR (out[n], noise[n - 1152], 1.0e-5f) << n;
}
} // namespace tarvex::test
