/*
 * Tests the two crossover filters. BandSplitter is a minimum-phase two-band split built from TPT
 * sections. It is checked against its own allpass and a scalar double reference, and for its
 * crossover level and its coefficients after a re-prepare. LinearPhaseBandSplitter is fed one
 * stereo sample per call and gives N bands with N - 1 crossovers. It is checked for block size,
 * latency, symmetry of its impulse response, magnitude response, band sum, silence when
 * unprepared, and storage reuse without allocation.
 */
#include "units/dsp/BandSplitter.h"
#include "units/dsp/LinearPhaseBandSplitter.h"
#include "units/dsp/TptSection.h"

#include "DspTestSignals.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

namespace tarvex::test
{
namespace
{
// The rate for every test that does not loop over its own rates.
constexpr double rate = 48000.0;

// Band 0 of a two-band linear-phase split (the low-pass) for an impulse at sample 0.
std::vector<float> linearPhaseImpulseResponse (double sampleRate, int blockSize, double cutoff, int length)
{
    // Two bands need one crossover, so process gets a pointer to a single float.
    LinearPhaseBandSplitter splitter (2);
    splitter.prepare (sampleRate, blockSize);
    std::vector<float> response ((size_t) length);
    const float crossover = (float) cutoff;
    for (int t = 0; t < length; ++t)
    {
        float bandsL[2], bandsR[2];
        // A unit impulse on the left at t = 0 and silence on the right; only the left low band is
        // recorded.
        splitter.process (t == 0 ? 1.0f : 0.0f, 0.0f, bandsL, bandsR, &crossover);
        response[(size_t) t] = bandsL[0];
    }
    return response;
}
} // namespace

TEST (BandSplitter, BandsSumToTheAllpassAndDcStaysLow)
{
    for (const double cutoff : { 80.0, 1000.0, 12000.0 })
    {
        // The reference splitter only runs allpassStereo, so its state tracks the allpass that low
        // + high must equal sample by sample.
        BandSplitter splitter, reference;
        for (auto* s : { &splitter, &reference })
        {
            s->prepare (rate);
            s->setCutoff (cutoff);
        }

        // The right input is -0.5 times the left, so a lane mix-up would show.
        const auto input = noise (4096, 1);
        for (size_t i = 0; i < input.size(); ++i)
        {
            float lowL, lowR, highL, highR, allpassL, allpassR;
            splitter.splitStereo (input[i], -0.5f * input[i], lowL, lowR, highL, highR);
            reference.allpassStereo (input[i], -0.5f * input[i], allpassL, allpassR);
            ASSERT_NEAR (lowL + highL, allpassL, 1e-6f) << cutoff << " Hz, sample " << i;
            ASSERT_NEAR (lowR + highR, allpassR, 1e-6f) << cutoff << " Hz, sample " << i;
        }

        // After the reset the DC run starts from zero state; 48000 samples is one second, enough
        // even for the 80 Hz crossover to settle within 1e-6.
        splitter.reset();
        float lowL = 0, lowR = 0, highL = 0, highR = 0;
        for (int i = 0; i < 48000; ++i)
            splitter.splitStereo (1.0f, -1.0f, lowL, lowR, highL, highR);
        EXPECT_NEAR (lowL, 1.0f, 1e-6f) << cutoff;
        EXPECT_NEAR (lowR, -1.0f, 1e-6f) << cutoff;
        EXPECT_NEAR (highL, 0.0f, 1e-6f) << cutoff;
        EXPECT_NEAR (highR, 0.0f, 1e-6f) << cutoff;
    }
}

TEST (BandSplitter, BothBandsAreSixDecibelsDownAtTheCrossover)
{
    BandSplitter splitter;
    splitter.prepare (rate);
    splitter.setCutoff (1000.0);

    // Linkwitz-Riley: each band has half the amplitude at the crossover.
    double lowPeak = 0.0, highPeak = 0.0;
    // Two seconds of a 1000 Hz sine; only the second second is measured, after the start-up
    // transient has died away.
    for (int i = 0; i < 96000; ++i)
    {
        const float x = (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / rate);
        float lowL, lowR, highL, highR;
        splitter.splitStereo (x, x, lowL, lowR, highL, highR);
        if (i > 48000)
        {
            lowPeak = std::max (lowPeak, (double) std::abs (lowL));
            highPeak = std::max (highPeak, (double) std::abs (highL));
        }
    }
    EXPECT_NEAR (lowPeak, 0.5, 1e-3);
    EXPECT_NEAR (highPeak, 0.5, 1e-3);
}

// One channel of the crossover in plain scalar doubles, as the splitter computed it before its
// channels became lanes: the reference the paired form must match bit for bit.
struct ScalarCrossoverChannel
{
    // sqrt(2), the damping of a Butterworth section, so two of them in cascade make the
    // Linkwitz–Riley low band.
    static constexpr double k = 1.4142135623730951;
    double g = 0.0, h = 1.0;
    double first1 = 0.0, first2 = 0.0, second1 = 0.0, second2 = 0.0, allpass1 = 0.0, allpass2 = 0.0;

    void setCutoff (double hz, double sampleRate)
    {
        // g is the pre-warped bilinear gain. h = 1 / (g^2 + k g + 1) normalises each TPT step.
        g = std::tan (hz * juce::MathConstants<double>::pi / sampleRate);
        h = 1.0 / ((g + k) * g + 1.0);
    }

    void split (float in, float& low, float& high)
    {
        const auto a = tptStep<double> (in, g, k, h, first1, first2);
        const auto b = tptStep<double> (a.lowPass, g, k, h, second1, second2);
        // lowPass - k bandPass + highPass of the first stage is a second-order allpass.
        // Subtracting the cascaded low band from it makes low + high equal that allpass.
        high = static_cast<float> (a.lowPass - k * a.bandPass + a.highPass - b.lowPass);
        low = static_cast<float> (b.lowPass);
    }

    float allpass (float in)
    {
        // Keeps a state pair separate from the split, matching the splitter's own allpass lanes.
        const auto a = tptStep<double> (in, g, k, h, allpass1, allpass2);
        return static_cast<float> (a.lowPass - k * a.bandPass + a.highPass);
    }
};

TEST (BandSplitter, StereoLanesMatchTheScalarChannelsBitForBit)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float tiny = std::numeric_limits<float>::denorm_min();
    const auto white = noise (2048, 7);

    struct Signal
    {
        const char* name;
        std::function<float (size_t)> sample;
    };

    // Besides noise the signals cover zero, subnormals, values near the float maximum, infinities
    // and NaN. Bit equality holds on these too, so the paired form must match the reference where
    // it overflows or goes NaN.
    const Signal signals[] {
        { "noise", [&] (size_t i) { return white[i % white.size()]; } },
        { "zero", [] (size_t) { return 0.0f; } },
        { "subnormal", [&] (size_t i) { return white[i % white.size()] * 1.0e-38f; } },
        { "smallest subnormal", [=] (size_t i) { return i % 3 == 0 ? tiny : -tiny; } },
        { "huge", [&] (size_t i) { return white[i % white.size()] * 3.0e38f; } },
        { "infinity after noise", [&] (size_t i) { return i == 300 ? inf : white[i % white.size()]; } },
        { "minus infinity", [=] (size_t i) { return i % 2 == 0 ? -inf : 1.0f; } },
        { "NaN after noise", [&] (size_t i) { return i == 300 ? nan : white[i % white.size()]; } },
    };

    // Compares bit patterns: +0 and -0 differ, and a NaN matches only a NaN with the same bits.
    const auto same = [] (float a, float b) { return std::bit_cast<std::uint32_t> (a) == std::bit_cast<std::uint32_t> (b); };

    // 44100.5 is a rate that is not a whole number.
    for (const double sampleRate : { 44100.5, 48000.0, 192000.0 })
    {
        for (const auto& signal : signals)
        {
            SCOPED_TRACE (testing::Message() << signal.name << " at " << sampleRate << " Hz");
            BandSplitter splitter;
            splitter.prepare (sampleRate);
            ScalarCrossoverChannel left, right;

            for (size_t i = 0; i < 1024; ++i)
            {
                // The cutoff moves now and then, across the whole range up to just below Nyquist.
                const double cutoff = i < 512 ? 20.0 + 5.0 * (double) (i / 64) : 0.49 * sampleRate;
                splitter.setCutoff (cutoff);
                left.setCutoff (cutoff, sampleRate);
                right.setCutoff (cutoff, sampleRate);

                const float inL = signal.sample (i);
                // The right input is the signal 11 samples ahead, times -0.5, so the two lanes
                // never carry the same values.
                const float inR = -0.5f * signal.sample (i + 11);
                float lowL, lowR, highL, highR, allpassL, allpassR;
                splitter.splitStereo (inL, inR, lowL, lowR, highL, highR);
                // The channels are swapped into the allpass, and the scalar side swaps them the
                // same way below. A lane wired to the wrong channel would therefore differ.
                splitter.allpassStereo (inR, inL, allpassL, allpassR);

                float expected[6];
                left.split (inL, expected[0], expected[2]);
                right.split (inR, expected[1], expected[3]);
                expected[4] = left.allpass (inR);
                expected[5] = right.allpass (inL);

                const float actual[] { lowL, lowR, highL, highR, allpassL, allpassR };
                for (size_t n = 0; n < 6; ++n)
                    ASSERT_TRUE (same (actual[n], expected[n])) << "output " << n << " at sample " << i << ": "
                                                                << actual[n] << " vs " << expected[n];
            }
        }
    }
}

// Setting the same cutoff again skips the tangent; a new rate must still get its own coefficients.
TEST (BandSplitter, RepreparingForAnotherRateRecomputesAnUnchangedCutoff)
{
    BandSplitter moved, fresh;
    moved.prepare (rate);
    moved.setCutoff (1000.0);
    moved.prepare (2.0 * rate);
    // Same cutoff as before the re-prepare, so the step that skips the tangent for an unchanged
    // cutoff is exercised.
    moved.setCutoff (1000.0);
    fresh.prepare (2.0 * rate);
    fresh.setCutoff (1000.0);

    for (const float x : noise (256, 4))
    {
        float a[4], b[4];
        moved.splitStereo (x, x, a[0], a[1], a[2], a[3]);
        fresh.splitStereo (x, x, b[0], b[1], b[2], b[3]);
        // Exact equality of all four outputs, not a tolerance.
        ASSERT_TRUE (std::equal (a, a + 4, b));
    }
}

TEST (LinearPhaseBandSplitter, BlockSizeFollowsTheRate)
{
    const std::pair<double, int> cases[] { { 44100.0, 1024 }, { 48000.0, 1024 }, { 88200.0, 2048 },
                                           { 96000.0, 2048 }, { 176400.0, 4096 }, { 192000.0, 4096 } };
    // The block size doubles with each octave of rate: 1024 up to 48 kHz, 2048 at 88.2 and 96 kHz,
    // and 4096 at 176.4 and 192 kHz.
    for (const auto& [sampleRate, blockSize] : cases)
        EXPECT_EQ (LinearPhaseBandSplitter::blockSizeForRate (sampleRate), blockSize) << sampleRate;
}

TEST (LinearPhaseBandSplitter, LowPassImpulseIsSymmetricAboutItsPeakAtTwiceTheBlock)
{
    struct Case
    {
        double sampleRate;
        double cutoff;
    };

    for (const auto& c : { Case { 48000.0, 1000.0 }, Case { 96000.0, 250.0 }, Case { 192000.0, 5000.0 } })
    {
        const int n = LinearPhaseBandSplitter::blockSizeForRate (c.sampleRate);
        // Five blocks cover the latency of two blocks plus a tail on each side of the peak.
        const auto response = linearPhaseImpulseResponse (c.sampleRate, n, c.cutoff, 5 * n);

        const auto peak = std::max_element (response.begin(), response.end()) - response.begin();
        EXPECT_EQ (peak, 2 * n) << c.sampleRate;

        double sum = 0.0, asymmetry = 0.0;
        for (const float x : response)
            sum += x;
        for (int k = 1; k < n; ++k)
            asymmetry = std::max (asymmetry, (double) std::abs (response[(size_t) (2 * n + k)] - response[(size_t) (2 * n - k)]));

        // A sum of about 1 means a DC gain of 1. The asymmetry is measured relative to the peak
        // value.
        EXPECT_NEAR (sum, 1.0, 1e-3) << c.sampleRate;
        EXPECT_LT (asymmetry, 1e-3 * response[(size_t) (2 * n)]) << c.sampleRate;

        // Nothing comes out before the first backward pass, at sample N/2 - 1.
        for (int t = 0; t < n / 2 - 1; ++t)
            ASSERT_EQ (response[(size_t) t], 0.0f) << t;
    }
}

// Forward and backward through a second-order Butterworth section (bilinear, so frequencies read
// through tan (pi f / rate)): the magnitude squared, 1 / (1 + (f / fc)^4), so half the level
// (-6 dB) at the crossover.
TEST (LinearPhaseBandSplitter, LowPassIsSixDecibelsDownAtItsCrossover)
{
    for (const auto& [sampleRate, cutoff] : { std::pair { 48000.0, 1000.0 }, { 96000.0, 250.0 }, { 48000.0, 8000.0 } })
    {
        const int n = LinearPhaseBandSplitter::blockSizeForRate (sampleRate);
        const auto response = linearPhaseImpulseResponse (sampleRate, n, cutoff, 5 * n);

        // The magnitude at one frequency, as a direct DFT of the recorded response. The rate is
        // copied into the lambda so the structured binding is not captured.
        const auto magnitudeAt = [&, sampleRate = sampleRate] (double frequency)
        {
            double re = 0.0, im = 0.0;
            for (size_t t = 0; t < response.size(); ++t)
            {
                const double phase = 2.0 * juce::MathConstants<double>::pi * frequency * (double) t / sampleRate;
                re += response[t] * std::cos (phase);
                im -= response[t] * std::sin (phase);
            }
            return std::hypot (re, im);
        };

        const auto warped = [sampleRate = sampleRate] (double frequency)
        {
            return std::tan (juce::MathConstants<double>::pi * frequency / sampleRate);
        };

        for (const double ratio : { 0.25, 0.5, 1.0, 2.0, 2.9 })
        {
            // At 48 kHz and 1000 Hz with a ratio of 2: tan(pi 2000/48000) / tan(pi 1000/48000) ≈
            // 2.0086. Its fourth power is 16.28, so the expected magnitude is 1 / 17.28 ≈ 0.058. A
            // ratio of 1 gives 0.5.
            const double expected = 1.0 / (1.0 + std::pow (warped (cutoff * ratio) / warped (cutoff), 4.0));
            EXPECT_NEAR (magnitudeAt (cutoff * ratio), expected, 0.02) << sampleRate << " Hz, " << cutoff << " x " << ratio;
        }
    }
}

TEST (LinearPhaseBandSplitter, BandsSumToTheInputDelayedByExactlyTwiceTheBlock)
{
    constexpr int n = 1024;
    LinearPhaseBandSplitter splitter (3);
    splitter.prepare (rate, n);
    // The latency is two blocks: 2048 samples at N = 1024.
    EXPECT_EQ (splitter.getLatency(), 2 * n);

    const auto input = noise (6 * n, 4);
    const float crossovers[] { 300.0f, 3000.0f };
    for (size_t t = 0; t < input.size(); ++t)
    {
        // The crossovers move now and then: the bands must still sum exactly.
        const float moving[] { crossovers[0] * (t > 3000 ? 2.0f : 1.0f), crossovers[1] };
        float bandsL[3], bandsR[3];
        splitter.process (input[t], 0.25f * input[t], bandsL, bandsR, moving);

        // Before 2N samples have passed, the delayed input is silence.
        const float expected = t >= 2 * n ? input[t - 2 * n] : 0.0f;
        ASSERT_NEAR (bandsL[0] + bandsL[1] + bandsL[2], expected, 1e-5f) << t;
        // The right input is a quarter of the left, so the right band sum must be a quarter of the
        // delayed left input.
        ASSERT_NEAR (bandsR[0] + bandsR[1] + bandsR[2], 0.25f * expected, 1e-5f) << t;
    }
}

TEST (LinearPhaseBandSplitter, UnpreparedSplitterGivesSilentBands)
{
    LinearPhaseBandSplitter splitter (3);
    // The bands start at 9, so a band left unwritten would show.
    float bandsL[3] { 9, 9, 9 }, bandsR[3] { 9, 9, 9 };
    const float crossovers[] { 200.0f, 2000.0f };
    splitter.process (1.0f, 1.0f, bandsL, bandsR, crossovers);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (bandsL[i], 0.0f);
        EXPECT_EQ (bandsR[i], 0.0f);
    }
}

TEST (LinearPhaseBandSplitter, ReprepareClearsAndSteadyStateAllocatesNothing)
{
    LinearPhaseBandSplitter splitter (3);
    BandSplitter minimumPhase;
    // The larger block (2048) is prepared first, so the storage the later re-prepare reuses has
    // already been sized.
    splitter.prepare (96000.0, 2048);
    minimumPhase.prepare (96000.0);
    minimumPhase.setCutoff (500.0);
    const float crossovers[] { 200.0f, 2000.0f };
    const auto input = noise (8192, 2);
    float bandsL[3], bandsR[3], a, b, c, d;

    {
        // The counter covers only the steady-state loop; the prepares above are outside it.
        const quorvane::test::AllocationCounter counter;
        for (const float x : input)
        {
            splitter.process (x, x, bandsL, bandsR, crossovers);
            minimumPhase.splitStereo (x, x, a, b, c, d);
            minimumPhase.allpassStereo (x, x, a, b);
        }
        EXPECT_EQ (counter.allocations(), 0);
    }

    // A smaller block after a larger one reuses the storage, and starts from silence.
    splitter.prepare (48000.0, 1024);
    // Two blocks of silence at N = 1024 fill the latency. Any noise left from the earlier run
    // would come out within them.
    for (int t = 0; t < 2 * 1024; ++t)
    {
        splitter.process (0.0f, 0.0f, bandsL, bandsR, crossovers);
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ (bandsL[i], 0.0f) << t;
    }
}
} // namespace tarvex::test
