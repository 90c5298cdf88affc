/*
 * Tests createFftSetup and performFft against a naive double-precision DFT. createFftSetup returns
 * null for sizes it refuses; a setup records its size and vectorCount and reports the work buffer
 * size it needs. Real transforms write DC and Nyquist into the first two floats and then
 * interleaved bins; complex transforms take and give interleaved pairs. Neither direction scales,
 * so inverse after forward gives N times the input. Other checks cover in-place calls, a null work
 * buffer, and that transforms allocate nothing.
 */
#include "units/dsp/FftSetup.h"

#include "DspTestSignals.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace tarvex::test
{
namespace
{
constexpr double pi = 3.14159265358979323846;

// Unscaled forward DFT of n complex values in double precision (the oracle).
std::vector<std::complex<double>> naiveDft (const std::vector<std::complex<double>>& x)
{
    const auto n = x.size();
    std::vector<std::complex<double>> roots (n), result (n);
    // Precomputing the n roots lets the sum index them with (k*i) % n; for n = 4, k = 3 and i = 2
    // it uses root 2.
    for (size_t i = 0; i < n; ++i)
        roots[i] = std::polar (1.0, -2.0 * pi * static_cast<double> (i) / static_cast<double> (n));

    for (size_t k = 0; k < n; ++k)
    {
        std::complex<double> sum;
        for (size_t i = 0; i < n; ++i)
            sum += x[i] * roots[(k * i) % n];
        result[k] = sum;
    }
    return result;
}

std::vector<float> transform (const FftSetup& setup, const std::vector<float>& input, FftDirection direction)
{
    std::vector<float> output (input.size());
    // The work buffer is sized from the setup, so each transform gets as much as it asks for.
    std::vector<float> work (static_cast<size_t> (setup.getWorkSize()));
    performFft (setup, input.data(), output.data(), work.data(), direction);
    return output;
}

// The real forward of a signal and the floats expected at each position.
void expectRealForward (const std::vector<float>& signal, const std::vector<float>& expected)
{
    const auto setup = createFftSetup (static_cast<int> (signal.size()), FftKind::real);
    ASSERT_NE (setup, nullptr);
    const auto spectrum = transform (*setup, signal, FftDirection::forward);
    for (size_t i = 0; i < spectrum.size(); ++i)
        EXPECT_NEAR (spectrum[i], expected[i], 1e-4f) << "float " << i;
}
} // namespace

TEST (FftSetup, SupportedAndRefusedSizes)
{
    struct Case
    {
        int size;
        FftKind kind;
        bool supported;
    };

    // The accepted sizes are multiples of 16 for complex and 32 for real whose quarter is built
    // from 2, 3 and 5: 480/4 = 120 and 1536/4 = 384.
    const Case cases[] {
        { 64, FftKind::real, true },
        { 2048, FftKind::real, true },
        { 480, FftKind::complex, true },
        { 1536, FftKind::complex, true },
        { 16, FftKind::complex, true },
        { 32, FftKind::real, true },
        { 4 * 7 * 16, FftKind::complex, false },  // quarter has a factor 7
        { 4 * 7 * 32, FftKind::real, false },
        { 4 * 11 * 16, FftKind::complex, false },
        { 48, FftKind::real, false },             // quarter factors, but not a multiple of 32
        { 40, FftKind::complex, false },          // not a multiple of 16
        { 0, FftKind::complex, false },
        { -64, FftKind::real, false },
    };

    for (const auto& c : cases)
    {
        const auto setup = createFftSetup (c.size, c.kind);
        EXPECT_EQ (setup != nullptr, c.supported) << c.size << (c.kind == FftKind::real ? " real" : " complex");
        if (setup != nullptr)
        {
            EXPECT_EQ (setup->size, c.size);
            // vectorCount is the float pairs divided by 4: 480 complex gives 120, and 2048 real
            // gives 1024/4 = 256.
            EXPECT_EQ (setup->vectorCount, (c.kind == FftKind::complex ? c.size : c.size / 2) / 4);
        }
    }
}

TEST (FftSetup, RealForwardOracleSignals)
{
    constexpr int n = 64;
    std::vector<float> signal (n), expected (n);

    // Unit impulse: every real part 1, every imaginary part 0, DC and Nyquist 1.
    signal.assign (n, 0.0f);
    signal[0] = 1.0f;
    for (int i = 0; i < n; ++i)
        expected[(size_t) i] = (i % 2 == 0 || i == 1) ? 1.0f : 0.0f;
    expectRealForward (signal, expected);

    // Constant 1: DC = N, everything else 0.
    signal.assign (n, 1.0f);
    expected.assign (n, 0.0f);
    expected[0] = n;
    expectRealForward (signal, expected);

    // (-1)^n: Nyquist = N.
    for (int i = 0; i < n; ++i)
        signal[(size_t) i] = i % 2 == 0 ? 1.0f : -1.0f;
    expected.assign (n, 0.0f);
    // Nyquist is packed into float 1, not at the end.
    expected[1] = n;
    expectRealForward (signal, expected);

    // Cosine at bin 3: slot 3 = (N/2, 0).
    for (int i = 0; i < n; ++i)
        signal[(size_t) i] = (float) std::cos (2.0 * pi * 3.0 * i / n);
    expected.assign (n, 0.0f);
    // Bin 3's real part sits at float 6; a cosine splits its energy between bins 3 and N-3, giving
    // N/2 = 32 here.
    expected[6] = n / 2;
    expectRealForward (signal, expected);
}

TEST (FftSetup, ComplexExponentialLandsInItsBin)
{
    for (const int n : { 64, 480, 1536 })
    {
        const auto setup = createFftSetup (n, FftKind::complex);
        ASSERT_NE (setup, nullptr);

        std::vector<float> signal (2 * (size_t) n);
        for (int i = 0; i < n; ++i)
        {
            signal[2 * (size_t) i] = (float) std::cos (2.0 * pi * 5.0 * i / n);
            signal[2 * (size_t) i + 1] = (float) std::sin (2.0 * pi * 5.0 * i / n);
        }

        const auto spectrum = transform (*setup, signal, FftDirection::forward);
        for (int k = 0; k < n; ++k)
        {
            // Only bin 5 holds the full amplitude N; the 2e-3 tolerance absorbs float rounding at
            // sizes up to 1536.
            EXPECT_NEAR (spectrum[2 * (size_t) k], k == 5 ? n : 0.0f, 2e-3f) << "N " << n << " bin " << k;
            EXPECT_NEAR (spectrum[2 * (size_t) k + 1], 0.0f, 2e-3f) << "N " << n << " bin " << k;
        }
    }
}

TEST (FftSetup, MatchesNaiveDftForMixedAndPowerOfTwoSizes)
{
    for (const int n : { 32, 96, 480, 1024, 8192 })
    {
        // The tolerance grows with n because rounding error accumulates over more terms: about
        // 0.08 at n = 8192.
        const double tolerance = 1e-5 * n;

        // Complex: n interleaved pairs.
        {
            const auto setup = createFftSetup (n, FftKind::complex);
            ASSERT_NE (setup, nullptr) << n;
            // Seeding with n gives each size its own noise.
            const auto signal = noise (2 * (size_t) n, (unsigned) n);
            std::vector<std::complex<double>> x ((size_t) n);
            for (size_t i = 0; i < x.size(); ++i)
                x[i] = { signal[2 * i], signal[2 * i + 1] };

            const auto expected = naiveDft (x);
            const auto forward = transform (*setup, signal, FftDirection::forward);
            double worst = 0.0;
            for (size_t k = 0; k < x.size(); ++k)
                worst = std::max (worst, std::abs (std::complex<double> (forward[2 * k], forward[2 * k + 1]) - expected[k]));
            EXPECT_LT (worst, tolerance) << "complex forward, N " << n;

            // The inverse is the conjugate transform.
            std::vector<std::complex<double>> conjugated (x.size());
            for (size_t i = 0; i < x.size(); ++i)
                conjugated[i] = std::conj (x[i]);
            const auto expectedInverse = naiveDft (conjugated);
            // The inverse is compared as the conjugate of the naive DFT of the conjugated input,
            // so its output's imaginary part is negated below.
            const auto inverse = transform (*setup, signal, FftDirection::inverse);
            worst = 0.0;
            for (size_t k = 0; k < x.size(); ++k)
                worst = std::max (worst, std::abs (std::complex<double> (inverse[2 * k], -inverse[2 * k + 1]) - expectedInverse[k]));
            EXPECT_LT (worst, tolerance) << "complex inverse, N " << n;
        }

        // Real: n values, n/2 packed pairs.
        {
            const auto setup = createFftSetup (n, FftKind::real);
            ASSERT_NE (setup, nullptr) << n;
            const auto signal = noise ((size_t) n, (unsigned) n + 1);
            std::vector<std::complex<double>> x (signal.begin(), signal.end());
            const auto expected = naiveDft (x);
            const auto forward = transform (*setup, signal, FftDirection::forward);

            // Float 0 is checked against DC and float 1 against the real part of bin n/2; the loop
            // then checks bins 1 to n/2 - 1 as pairs.
            double worst = std::max (std::abs (forward[0] - expected[0].real()),
                                     std::abs (forward[1] - expected[(size_t) n / 2].real()));
            for (size_t k = 1; k < (size_t) n / 2; ++k)
                worst = std::max (worst, std::abs (std::complex<double> (forward[2 * k], forward[2 * k + 1]) - expected[k]));
            EXPECT_LT (worst, tolerance) << "real forward, N " << n;
        }
    }
}

TEST (FftSetup, InverseAfterForwardGivesNTimesTheInput)
{
    struct Case
    {
        int size;
        FftKind kind;
    };

    for (const auto& c : { Case { 32, FftKind::real }, Case { 480, FftKind::real }, Case { 4096, FftKind::real },
                           Case { 16, FftKind::complex }, Case { 240, FftKind::complex }, Case { 1536, FftKind::complex },
                           Case { 8000, FftKind::complex } })
    {
        const auto setup = createFftSetup (c.size, c.kind);
        ASSERT_NE (setup, nullptr) << c.size;
        // Complex signals need two floats per point, real signals one.
        const auto floats = (size_t) (c.kind == FftKind::complex ? 2 * c.size : c.size);
        const auto signal = noise (floats, 7);
        const auto roundTrip = transform (*setup, transform (*setup, signal, FftDirection::forward), FftDirection::inverse);

        for (size_t i = 0; i < floats; ++i)
            ASSERT_NEAR (roundTrip[i], c.size * signal[i], 1e-5 * c.size) << c.size << " at " << i;
    }
}

TEST (FftSetup, InPlaceAndMissingWorkGiveTheSameValues)
{
    for (const auto kind : { FftKind::real, FftKind::complex })
    {
        for (const int n : { 32, 64, 480, 2048 })
        {
            const auto setup = createFftSetup (n, kind);
            ASSERT_NE (setup, nullptr);
            const auto floats = (size_t) setup->getWorkSize();
            const auto signal = noise (kind == FftKind::complex ? 2 * (size_t) n : (size_t) n, 3);

            for (const auto direction : { FftDirection::forward, FftDirection::inverse })
            {
                // The reference uses separate input and output plus a work buffer; the three
                // variants below must match it exactly, not just within a tolerance.
                const auto reference = transform (*setup, signal, direction);

                auto inPlace = signal;
                std::vector<float> work (floats);
                performFft (*setup, inPlace.data(), inPlace.data(), work.data(), direction);
                EXPECT_EQ (inPlace, reference) << n;

                std::vector<float> separate (signal.size());
                // A null work buffer must still give the reference values.
                performFft (*setup, signal.data(), separate.data(), nullptr, direction);
                EXPECT_EQ (separate, reference) << n;

                auto inPlaceNoWork = signal;
                performFft (*setup, inPlaceNoWork.data(), inPlaceNoWork.data(), nullptr, direction);
                EXPECT_EQ (inPlaceNoWork, reference) << n;
            }
        }
    }
}

TEST (FftSetup, TransformsAllocateNothing)
{
    const auto real = createFftSetup (4096, FftKind::real);
    const auto complex = createFftSetup (1536, FftKind::complex);
    // 2 * 4096 floats covers both the real 4096 transform and the complex 1536 one, which needs
    // 3072 floats.
    std::vector<float> buffer (2 * 4096, 0.5f), work (2 * 4096);

    // The setups and buffers are made before the counter, so only the transform calls fall within
    // its count.
    const quorvane::test::AllocationCounter counter;
    for (const auto direction : { FftDirection::forward, FftDirection::inverse })
    {
        performFft (*real, buffer.data(), buffer.data(), work.data(), direction);
        performFft (*real, buffer.data(), buffer.data(), nullptr, direction);
        performFft (*complex, buffer.data(), buffer.data(), work.data(), direction);
        performFft (*complex, buffer.data(), buffer.data(), nullptr, direction);
    }
    EXPECT_EQ (counter.allocations(), 0);
}
} // namespace tarvex::test
