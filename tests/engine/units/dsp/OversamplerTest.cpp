/*
 * Checks a polyphase oversampler: phase zero of the upsampling table is a pure 32-sample delay,
 * and the other phases pass DC at unity. A round trip returns the signal a whole number of samples
 * late. Every available kernel matches a plain reference filter bit for bit. Blocks within the
 * prepared size run without allocating, while larger ones are refused. clearHistories restores a
 * new object's behaviour. Use runs prepare(channels, maxSamples, exponent), then upsample, which
 * returns the oversampled block for the graph to fill, then downsample back into the host block;
 * filter histories carry across blocks.
 */
#include "units/dsp/Oversampler.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <numeric>

namespace tarvex::test
{
namespace
{
    constexpr double rate = 48000.0;

    // Runs a signal through upsample and downsample in blocks of varying length.
    std::vector<float> roundTrip (Oversampler& oversampler, const std::vector<float>& signal, int exponent)
    {
        std::vector<float> result (signal.size());
        juce::AudioBuffer<float> host (1, 512);
        size_t position = 0;

        for (int block = 0; position < signal.size(); ++block)
        {
            // Lengths run 64, 161, 258, 355, 452, 100 and so on, never above 512, the host
            // buffer's length; the last block is cut to what remains.
            const auto length = std::min<size_t> (static_cast<size_t> (64 + (block * 97) % 449), signal.size() - position);
            host.copyFrom (0, 0, signal.data() + position, static_cast<int> (length));

            const juce::dsp::AudioBlock<float> hostBlock (host.getArrayOfWritePointers(), 1, length);
            oversampler.upsample (hostBlock, exponent);
            oversampler.downsample (hostBlock, exponent);

            std::copy (host.getReadPointer (0), host.getReadPointer (0) + length, result.begin() + static_cast<long> (position));
            position += length;
        }

        return result;
    }

    std::vector<float> sine (double frequency, size_t length)
    {
        std::vector<float> signal (length);
        for (size_t n = 0; n < length; ++n)
            signal[n] = static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * frequency * static_cast<double> (n) / rate));
        return signal;
    }
} // namespace

TEST (Oversampler, PhaseZeroIsAUnitImpulseAtTheCentreTap)
{
    const auto oversampler = std::make_unique<Oversampler>();
    const float* phase0 = oversampler->getUpPhase (0);

    // A single 1 at tap 32 makes phase zero's outputs copies of the input delayed by 32 samples.
    EXPECT_EQ (phase0[32], 1.0f);
    for (int i = 0; i < Oversampler::numTaps; ++i)
    {
        if (i != 32)
        {
            EXPECT_NEAR (phase0[i], 0.0f, 1.0e-12f) << i;
        }
    }

    for (int i = 0; i < Oversampler::numTaps; ++i)
        EXPECT_EQ (oversampler->getDownPhase (0)[i], 0.0f);

    // Every other phase has unity gain at DC.
    for (int k = 1; k < Oversampler::numPhases; ++k)
    {
        // The sum of a phase's taps is its gain at DC.
        EXPECT_NEAR (std::accumulate (oversampler->getUpPhase (k), oversampler->getUpPhase (k) + 64, 0.0), 1.0, 1.0e-5) << k;
        EXPECT_NEAR (std::accumulate (oversampler->getDownPhase (k), oversampler->getDownPhase (k) + 64, 0.0), 1.0, 1.0e-5) << k;
    }
}

TEST (Oversampler, PhaseZeroOutputsAreTheInputThirtyTwoSamplesLate)
{
    auto oversampler = std::make_unique<Oversampler>();
    oversampler->prepare (1, 256, 2);

    juce::Random random (11);
    std::vector<float> input (256);
    for (auto& x : input)
        x = random.nextFloat() * 2.0f - 1.0f;

    const float* channels[] { input.data() };
    const auto up = oversampler->upsample (juce::dsp::AudioBlock<const float> (channels, 1, 256), 2);
    ASSERT_EQ (up.getNumSamples(), 1024u);

    // With exponent 2 every fourth oversampled sample comes from phase zero, so up[4n] equals
    // input[n - 32]; the first 32 would read from the silent history.
    for (size_t n = 32; n < 256; ++n)
        ASSERT_NEAR (up.getSample (0, static_cast<int> (n * 4)), input[n - 32], 1.0e-6f) << n;
}

TEST (Oversampler, RoundTripReturnsTheSignalWholeSamplesLate)
{
    // Latency in host samples: 47 at twice the rate, 39 at four times.
    const struct { int exponent; size_t latency; } cases[] { { 1, 47 }, { 2, 39 } };

    for (const auto& c : cases)
    {
        auto oversampler = std::make_unique<Oversampler>();
        oversampler->prepare (1, 512, c.exponent);

        const auto input = sine (1000.0, 9600);
        const auto output = roundTrip (*oversampler, input, c.exponent);

        float worst = 0.0f;
        // Starting at 200 leaves out the start-up from the empty histories.
        for (size_t n = 200; n < input.size(); ++n)
            worst = std::max (worst, std::abs (output[n] - input[n - c.latency]));
        EXPECT_LT (worst, 1.0e-3f) << "exponent " << c.exponent;

        // An impulse comes back peaking at exactly the latency.
        oversampler->clearHistories();
        std::vector<float> impulse (200, 0.0f);
        impulse[10] = 1.0f;
        const auto response = roundTrip (*oversampler, impulse, c.exponent);
        const auto peak = std::max_element (response.begin(), response.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); });
        EXPECT_EQ (static_cast<size_t> (peak - response.begin()), 10 + c.latency) << "exponent " << c.exponent;
    }
}

namespace
{
    // The filters as written out: histories shifted per sample, newest first, each dot product
    // summed as sixteen partial sums (one per tap index modulo 16) reduced in a fixed order.
    struct ReferenceResampler
    {
        // Input history for upsampling and oversampled history for downsampling, each newest at
        // index 0 and starting silent.
        std::array<float, 64> up {}, down {};

        // Float addition is not associative, so this fixed order, partial sums by index modulo 16
        // and then a fixed tree, is what lets a kernel match to the bit.
        static float dot (const float* history, const float* taps)
        {
            float sums[16] {};
            for (int i = 0; i < 64; ++i)
                sums[i % 16] += history[i] * taps[i];

            float total[4];
            for (int k = 0; k < 4; ++k)
                total[k] = (sums[k] + sums[4 + k]) + (sums[8 + k] + sums[12 + k]);
            return (total[0] + total[2]) + (total[1] + total[3]);
        }

        std::vector<float> upsample (const Oversampler& tables, const float* input, int numSamples, int exponent)
        {
            const int factor = 1 << exponent;
            std::vector<float> result;
            for (int i = 0; i < numSamples; ++i)
            {
                std::copy_backward (up.begin(), up.end() - 1, up.end());
                up[0] = input[i];
                // Output k of each input uses phase k*16/factor, so exponent 2 uses phases 0, 4, 8
                // and 12, and exponent 4 uses all sixteen.
                for (int k = 0; k < factor; ++k)
                    result.push_back (dot (up.data(), tables.getUpPhase (k * 16 / factor)));
            }
            return result;
        }

        std::vector<float> downsample (const Oversampler& tables, const float* oversampled, int numSamples, int exponent)
        {
            const int factor = 1 << exponent;
            std::vector<float> result;
            for (int j = 0; j < numSamples; ++j)
            {
                // Shifts the history by factor and stores the new group newest first, so the
                // group's last oversampled sample lands at index 0; one dot product per host
                // sample with phase 16 >> exponent decimates.
                std::copy_backward (down.begin(), down.end() - factor, down.end());
                for (int k = 0; k < factor; ++k)
                    down[(size_t) (factor - 1 - k)] = oversampled[j * factor + k];
                result.push_back (dot (down.data(), tables.getDownPhase (16 >> exponent)));
            }
            return result;
        }
    };
} // namespace

// Every kernel gives the written-out filters' results to the bit, over blocks shorter and longer
// than the filters, for every exponent.
TEST (Oversampler, EveryKernelMatchesTheFiltersAsWrittenExactly)
{
    // The baseline kernel is always tested; the AVX one only where getFastestKernel reports it.
    std::vector<Oversampler::Kernel> kernels { Oversampler::Kernel::baseline };
    if (Oversampler::getFastestKernel() == Oversampler::Kernel::avx)
        kernels.push_back (Oversampler::Kernel::avx);

    for (const auto kernel : kernels)
    {
        for (const int exponent : { 1, 2, 3, 4 })
        {
            auto oversampler = std::make_unique<Oversampler>();
            oversampler->prepare (2, 128, exponent);
            oversampler->setKernel (kernel);
            ASSERT_EQ (oversampler->getKernel(), kernel);

            // One reference per channel, each keeping its state across blocks as the oversampler
            // does.
            std::array<ReferenceResampler, 2> reference;
            juce::Random random (static_cast<juce::int64> (exponent));
            juce::AudioBuffer<float> host (2, 128);

            // Lengths shorter than the 64-sample histories make state cross many block boundaries;
            // 128 is the prepared maximum.
            for (const int length : { 128, 1, 3, 37, 128, 2, 64, 5 })
            {
                for (int ch = 0; ch < 2; ++ch)
                    for (int n = 0; n < length; ++n)
                        host.setSample (ch, n, random.nextFloat() * 2.0f - 1.0f);

                const auto block = juce::dsp::AudioBlock<float> (host).getSubBlock (0, (size_t) length);
                const auto up = oversampler->upsample (block, exponent);
                ASSERT_EQ (up.getNumSamples(), (size_t) (length << exponent));

                for (int ch = 0; ch < 2; ++ch)
                {
                    const auto expected = reference[(size_t) ch].upsample (*oversampler, host.getReadPointer (ch), length, exponent);
                    for (size_t n = 0; n < expected.size(); ++n)
                        ASSERT_EQ (up.getSample (ch, (int) n), expected[n]) << "up, exponent " << exponent << ", length " << length;
                }

                // The graph's output: something other than what was interpolated.
                for (int ch = 0; ch < 2; ++ch)
                    for (size_t n = 0; n < up.getNumSamples(); ++n)
                        up.setSample (ch, (int) n, random.nextFloat() - 0.5f);

                // Expected values come from the replaced oversampled data before downsample runs,
                // then are compared with what downsample writes into the host.
                std::array<std::vector<float>, 2> expected;
                for (int ch = 0; ch < 2; ++ch)
                    expected[(size_t) ch] = reference[(size_t) ch].downsample (*oversampler, up.getChannelPointer ((size_t) ch), length, exponent);

                oversampler->downsample (block, exponent);
                for (int ch = 0; ch < 2; ++ch)
                    for (int n = 0; n < length; ++n)
                        ASSERT_EQ (host.getSample (ch, n), expected[(size_t) ch][(size_t) n]) << "down, exponent " << exponent << ", length " << length;
            }
        }
    }
}

TEST (Oversampler, BlocksRunWithoutAllocatingAndOversizedBlocksAreRefused)
{
    auto oversampler = std::make_unique<Oversampler>();
    oversampler->prepare (2, 256, 2);
    // Accepted only within the prepared channels and length and with the prepared exponent; both a
    // higher exponent and exponent 0 are refused.
    EXPECT_TRUE (oversampler->canProcess (2, 256, 2));
    EXPECT_FALSE (oversampler->canProcess (3, 256, 2));
    EXPECT_FALSE (oversampler->canProcess (2, 257, 2));
    EXPECT_FALSE (oversampler->canProcess (2, 256, 3));
    EXPECT_FALSE (oversampler->canProcess (2, 256, 0));

    juce::AudioBuffer<float> host (2, 256);
    host.clear();
    host.setSample (0, 0, 1.0f);
    juce::dsp::AudioBlock<float> block (host);

    {
        // Eight round trips inside the counter's scope must allocate nothing.
        quorvane::test::AllocationCounter counter;
        for (int i = 0; i < 8; ++i)
        {
            const auto up = oversampler->upsample (block, 2);
            EXPECT_EQ (up.getNumChannels(), 2u);
            EXPECT_EQ (up.getNumSamples(), 1024u);
            oversampler->downsample (block, 2);
        }
        EXPECT_EQ (counter.allocations(), 0);
    }

#if ! JUCE_DEBUG // a refused block is a caller's fault, asserted in debug builds
    juce::AudioBuffer<float> tooLong (2, 300);
    tooLong.clear();
    tooLong.setSample (1, 5, 0.5f);
    // A refused upsample returns a block with no channels, and the refused downsample leaves the
    // host samples as they were.
    EXPECT_EQ (oversampler->upsample (juce::dsp::AudioBlock<float> (tooLong), 2).getNumChannels(), 0u);
    oversampler->downsample (juce::dsp::AudioBlock<float> (tooLong), 2);
    EXPECT_EQ (tooLong.getSample (1, 5), 0.5f);
#endif
}

TEST (Oversampler, ClearedHistoriesBehaveLikeANewOversampler)
{
    auto used = std::make_unique<Oversampler>();
    auto fresh = std::make_unique<Oversampler>();
    used->prepare (1, 64, 1);
    fresh->prepare (1, 64, 1);

    std::vector<float> noise (64);
    juce::Random random (5);
    for (auto& x : noise)
        x = random.nextFloat();
    roundTrip (*used, noise, 1);

    // After clearing, the same sine must give outputs equal, element for element, to those of an
    // oversampler that never ran.
    used->clearHistories();
    const auto a = roundTrip (*used, sine (3000.0, 64), 1);
    const auto b = roundTrip (*fresh, sine (3000.0, 64), 1);
    EXPECT_EQ (a, b);
}
} // namespace tarvex::test
