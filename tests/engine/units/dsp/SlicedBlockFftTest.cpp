/*
 * These tests check SlicedBlockFft for block size B against a reference real FFT of size 2B.
 * Running every forward slice must give the transform of the B input samples padded with B zeros.
 * Running every inverse slice must write the first half of the real inverse, plus the previous
 * overlap unless silent, to out, and keep the second half as the new overlap. create must refuse
 * sizes that are not powers of two from 16 up.
 */
#include "DspTestSignals.h"
#include "units/dsp/SlicedBlockFft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tarvex
{
namespace
{
    using test::noise;

    // One size below the four-step transforms and some above, the largest the convolver uses.
    constexpr int blockSizes[] { 16, 512, SlicedBlockFft::fourStepBlock, 2 * SlicedBlockFft::fourStepBlock, 32768 };
} // namespace

TEST (SlicedBlockFft, ForwardEqualsTheRealTransformOfThePaddedBlock)
{
    for (const int b : blockSizes)
    {
        // create returns nullptr for a size it refuses, so a failure here means the size was
        // rejected.
        const auto fft = SlicedBlockFft::create (b);
        ASSERT_NE (fft, nullptr) << b;
        const auto reference = createFftSetup (2 * b, FftKind::real);

        auto padded = noise ((size_t) b, (unsigned) b);
        // input keeps only the B samples. The sliced forward sees no padding, yet must give the
        // same result as the zero-padded 2B transform.
        const auto input = padded;
        padded.resize ((size_t) (2 * b), 0.0f);
        std::vector<float> expected ((size_t) (2 * b)), work ((size_t) (2 * b));
        performFft (*reference, padded.data(), expected.data(), work.data(), FftDirection::forward);

        std::vector<float> spectrum ((size_t) (2 * b)), scratch ((size_t) fft->getScratchSize());
        // All slices run in order over the same input, spectrum and scratch. Only then is the
        // spectrum compared.
        for (int slice = 0; slice < fft->getNumForwardSlices(); ++slice)
            fft->forward (slice, input.data(), spectrum.data(), scratch.data());

        // Bins grow to about sqrt(B); float transforms of that size keep about 1e-6 of it.
        const double tolerance = 2e-6 * std::sqrt ((double) b) * std::log2 ((double) b);
        for (size_t i = 0; i < spectrum.size(); ++i)
            ASSERT_NEAR (spectrum[i], expected[i], tolerance) << "block " << b << " float " << i;
    }
}

TEST (SlicedBlockFft, InverseOverlapAddsBothHalvesOfTheRealInverse)
{
    for (const int b : blockSizes)
    {
        const auto fft = SlicedBlockFft::create (b);
        ASSERT_NE (fft, nullptr) << b;
        const auto reference = createFftSetup (2 * b, FftKind::real);

        // A random 2B-float spectrum serves as input. The reference inverse in y gives 2B samples:
        // the first B go to out, the rest to overlap.
        const auto spectrum = noise ((size_t) (2 * b), (unsigned) (3 * b));
        std::vector<float> y ((size_t) (2 * b)), work ((size_t) (2 * b));
        performFft (*reference, spectrum.data(), y.data(), work.data(), FftDirection::inverse);

        for (const bool silent : { false, true })
        {
            const auto previous = noise ((size_t) b, (unsigned) b + 1);
            // inverse gets a copy of the spectrum, so the second pass starts from the same data.
            auto overlap = previous, consumed = spectrum;
            // out is filled with 99 first, so any sample the inverse fails to write shows up as a
            // mismatch.
            std::vector<float> out ((size_t) b, 99.0f), scratch ((size_t) fft->getScratchSize());
            for (int slice = 0; slice < fft->getNumInverseSlices(); ++slice)
                fft->inverse (slice, consumed.data(), out.data(), overlap.data(), silent, scratch.data());

            const double tolerance = 2e-6 * std::sqrt ((double) b) * std::log2 ((double) b);
            for (int t = 0; t < b; ++t)
            {
                // With silent set, the previous overlap must be dropped rather than added.
                ASSERT_NEAR (out[(size_t) t], (silent ? 0.0f : previous[(size_t) t]) + y[(size_t) t], tolerance) << b << " " << t;
                ASSERT_NEAR (overlap[(size_t) t], y[(size_t) (b + t)], tolerance) << b << " " << t;
            }
        }
    }
}

TEST (SlicedBlockFft, RefusesBlocksThatAreNotPowersOfTwoFromSixteen)
{
    // -16, 0 and 8 fall below 16. 24 and 1000 are not powers of two.
    for (const int refused : { -16, 0, 8, 24, 1000 })
        EXPECT_EQ (SlicedBlockFft::create (refused), nullptr) << refused;
}
} // namespace tarvex
