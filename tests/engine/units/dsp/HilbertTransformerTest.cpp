/*
 * Checks a two-output phase splitter in three ways. Sines at four frequencies must leave both
 * outputs at their input amplitude, a quarter turn apart. Reset must make it behave like a new
 * object. Over varied input it must match, bit for bit, a reference made of two four-section
 * allpass chains in direct form. The transformer is driven only through processSample and reset.
 */
#include "units/dsp/HilbertTransformer.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <vector>

namespace tarvex::test
{
namespace
{
    // The complex amplitude of a signal at one frequency over a whole number of periods.
    std::complex<double> toneAmplitude (const std::vector<float>& signal, size_t start, size_t count, double omega)
    {
        // Correlates the window with a unit phasor at omega and scales by 2/count, so a sine of
        // amplitude 0.8 gives magnitude 0.8; using the absolute index n keeps the phases of two
        // signals measured over the same window comparable.
        std::complex<double> sum;
        for (size_t n = start; n < start + count; ++n)
            sum += static_cast<double> (signal[n]) * std::polar (1.0, -omega * static_cast<double> (n));
        return sum * (2.0 / static_cast<double> (count));
    }

    // The chains as written in the textbook direct form, one section after the other.
    struct DirectFormHilbert
    {
        struct Section
        {
            double a, x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;

            double process (double x)
            {
                // A first-order allpass in z^-2, y[n] = a(x[n] + y[n-2]) - x[n-2]; the histories
                // shift only after y is found, since the formula needs the values from two samples
                // back.
                const double y = a * (x + y2) - x2;
                x2 = x1;
                x1 = x;
                y2 = y1;
                y1 = y;
                return y;
            }
        };

        std::array<Section, 4> chainA { { { 0.47940086558884 }, { 0.8762184935393101 }, { 0.9765975895081993 }, { 0.9974992559355491 } } };
        std::array<Section, 4> chainB { { { 0.16175849836770106 }, { 0.7330289323414905 }, { 0.9453497003291133 }, { 0.9905991566845292 } } };
        float delayedA = 0.0f;

        void processSample (float input, float& outA, float& outB)
        {
            // outA is chain A's result from the previous call, so chain A runs one sample behind
            // chain B; the first call gives 0.
            outA = delayedA;
            // Both chains run in double and round to float once at the end, so the bit-exact test
            // also fixes the precision the transformer must work in.
            double a = input, b = input;
            for (auto& section : chainA)
                a = section.process (a);
            for (auto& section : chainB)
                b = section.process (b);
            delayedA = static_cast<float> (a);
            outB = static_cast<float> (b);
        }
    };

    bool sameFloat (float x, float y)
    {
        // Any two NaNs count as equal whatever their bits; everything else must match bit for bit,
        // so unlike == this tells +0 from -0.
        return (std::isnan (x) && std::isnan (y)) || std::memcmp (&x, &y, sizeof (float)) == 0;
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
        // Half a second at 44100 Hz; measuring only from sample 17640 gives the chains' start-up
        // transient time to die away.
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

        // The arg of B/A is B's phase relative to A; taking its absolute value accepts either
        // output leading.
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
        // An impulse after reset; any state that reset missed, including the one-sample delay,
        // would make the two objects' outputs differ within these 64 samples.
        const float x = n == 0 ? 1.0f : 0.0f;
        float usedA = 0.0f, usedB = 0.0f, freshA = 0.0f, freshB = 0.0f;
        used.processSample (x, usedA, usedB);
        fresh.processSample (x, freshA, freshB);
        ASSERT_EQ (usedA, freshA);
        ASSERT_EQ (usedB, freshB);
    }
}

TEST (HilbertTransformer, MatchesTheDirectFormBitForBit)
{
    // Noise at several levels, subnormal input, silence after a burst, then values that overflow.
    juce::Random random (3);
    std::vector<float> input;
    // Every nonzero sample of the 1.0e-38 run lies below the smallest normal float, so it is
    // subnormal; the 0.0 run lets both forms ring out after the noise.
    for (const float level : { 1.0f, 1.0e-3f, 1.0e-38f, 0.0f, 3.0e38f })
        for (int n = 0; n < 3000; ++n)
            input.push_back (level * (2.0f * random.nextFloat() - 1.0f));
    input.push_back (std::numeric_limits<float>::infinity());
    input.push_back (std::numeric_limits<float>::quiet_NaN());

    HilbertTransformer hilbert;
    DirectFormHilbert reference;

    for (size_t n = 0; n < input.size(); ++n)
    {
        float a = 0.0f, b = 0.0f, expectedA = 0.0f, expectedB = 0.0f;
        hilbert.processSample (input[n], a, b);
        reference.processSample (input[n], expectedA, expectedB);
        ASSERT_TRUE (sameFloat (a, expectedA)) << n << ": " << a << " " << expectedA;
        ASSERT_TRUE (sameFloat (b, expectedB)) << n << ": " << b << " " << expectedB;
    }
}
} // namespace tarvex::test
