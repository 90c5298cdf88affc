#include "units/dsp/HilbertTransformer.h"

#include <gtest/gtest.h>

#include <complex>
#include <vector>

namespace tarvex::test
{
namespace
{
    // The complex amplitude of a signal at one frequency over a whole number of periods.
    std::complex<double> toneAmplitude (const std::vector<float>& signal, size_t start, size_t count, double omega)
    {
        std::complex<double> sum;
        for (size_t n = start; n < start + count; ++n)
            sum += static_cast<double> (signal[n]) * std::polar (1.0, -omega * static_cast<double> (n));
        return sum * (2.0 / static_cast<double> (count));
    }
} // namespace

TEST (HilbertTransformer, OutputsSettleToEqualAmplitudesAQuarterTurnApart)
{
    for (const double frequency : { 100.0, 1000.0, 5000.0, 15000.0 })
    {
        constexpr double rate = 44100.0;
        const double omega = juce::MathConstants<double>::twoPi * frequency / rate;

        HilbertTransformer hilbert;
        std::vector<float> a, b;
        for (int n = 0; n < 22050; ++n)
        {
            float outA = 0.0f, outB = 0.0f;
            hilbert.processSample (static_cast<float> (0.8 * std::sin (omega * n)), outA, outB);
            a.push_back (outA);
            b.push_back (outB);
        }

        // 4410 samples hold a whole number of periods of every tested tone.
        const auto amplitudeA = toneAmplitude (a, 17640, 4410, omega);
        const auto amplitudeB = toneAmplitude (b, 17640, 4410, omega);

        EXPECT_NEAR (std::abs (amplitudeA), 0.8, 0.002) << frequency;
        EXPECT_NEAR (std::abs (amplitudeB), 0.8, 0.002) << frequency;

        const double degrees = std::abs (std::arg (amplitudeB / amplitudeA)) * 180.0 / juce::MathConstants<double>::pi;
        EXPECT_NEAR (degrees, 90.0, 1.0) << frequency;
    }
}

TEST (HilbertTransformer, ResetRestartsFromSilence)
{
    HilbertTransformer used, fresh;
    float a = 0.0f, b = 0.0f;
    for (int n = 0; n < 100; ++n)
        used.processSample (static_cast<float> (n % 7) - 3.0f, a, b);

    used.reset();
    for (int n = 0; n < 64; ++n)
    {
        const float x = n == 0 ? 1.0f : 0.0f;
        float usedA = 0.0f, usedB = 0.0f, freshA = 0.0f, freshB = 0.0f;
        used.processSample (x, usedA, usedB);
        fresh.processSample (x, freshA, freshB);
        ASSERT_EQ (usedA, freshA);
        ASSERT_EQ (usedB, freshB);
    }
}
} // namespace tarvex::test
