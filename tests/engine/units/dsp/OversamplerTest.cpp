#include "units/dsp/Oversampler.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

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

    for (size_t n = 32; n < 256; ++n)
        ASSERT_NEAR (up.getSample (0, static_cast<int> (n * 4)), input[n - 32], 1.0e-6f) << n;
}

TEST (Oversampler, RoundTripReturnsTheSignalWholeSamplesLate)
{
    const struct { int exponent; size_t latency; } cases[] { { 1, 47 }, { 2, 39 } };

    for (const auto& c : cases)
    {
        auto oversampler = std::make_unique<Oversampler>();
        oversampler->prepare (1, 512, c.exponent);

        const auto input = sine (1000.0, 9600);
        const auto output = roundTrip (*oversampler, input, c.exponent);

        float worst = 0.0f;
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

TEST (Oversampler, AlignedAndUnalignedVariantsAgreeExactly)
{
    for (const int exponent : { 1, 2, 3, 4 })
    {
        auto aligned = std::make_unique<Oversampler>();
        auto unaligned = std::make_unique<Oversampler>();
        aligned->prepare (2, 128, exponent);
        unaligned->prepare (2, 128, exponent);
        unaligned->setAlignedLoads (false, false);
        ASSERT_TRUE (aligned->usesAlignedUpLoads() && aligned->usesAlignedDownLoads());
        ASSERT_FALSE (unaligned->usesAlignedUpLoads() || unaligned->usesAlignedDownLoads());

        juce::Random random (static_cast<juce::int64> (exponent));
        juce::AudioBuffer<float> a (2, 128), b (2, 128);
        for (int block = 0; block < 5; ++block)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int n = 0; n < 128; ++n)
                    a.setSample (ch, n, random.nextFloat() * 2.0f - 1.0f);
            b.makeCopyOf (a);

            const auto upA = aligned->upsample (juce::dsp::AudioBlock<float> (a), exponent);
            const auto upB = unaligned->upsample (juce::dsp::AudioBlock<float> (b), exponent);
            for (int ch = 0; ch < 2; ++ch)
                for (size_t n = 0; n < upA.getNumSamples(); ++n)
                    ASSERT_EQ (upA.getSample (ch, static_cast<int> (n)), upB.getSample (ch, static_cast<int> (n)));

            aligned->downsample (juce::dsp::AudioBlock<float> (a), exponent);
            unaligned->downsample (juce::dsp::AudioBlock<float> (b), exponent);
            for (int ch = 0; ch < 2; ++ch)
                for (int n = 0; n < 128; ++n)
                    ASSERT_EQ (a.getSample (ch, n), b.getSample (ch, n)) << "exponent " << exponent;
        }
    }
}

TEST (Oversampler, BlocksRunWithoutAllocatingAndOversizedBlocksAreRefused)
{
    auto oversampler = std::make_unique<Oversampler>();
    oversampler->prepare (2, 256, 2);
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

    used->clearHistories();
    const auto a = roundTrip (*used, sine (3000.0, 64), 1);
    const auto b = roundTrip (*fresh, sine (3000.0, 64), 1);
    EXPECT_EQ (a, b);
}
} // namespace tarvex::test
