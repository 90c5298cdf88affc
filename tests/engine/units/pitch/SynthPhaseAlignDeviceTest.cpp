/*
 * Checks a device that measures how far input 1 lags a reference and delays it to line up with
 * that reference. The WaveAlign fixture exposes the processing unit, so tests can read its grain
 * length and last lag. The delayed and lowPassed helpers build shifted or smoothed copies of
 * seeded noise. Tests cover the grain and latency formulas against rate and analysis size,
 * tracking of a 100-sample delay, and the per-grain decay of the lag when no peak is found.
 */
#include "engine/units/pitch/PitchTestSupport.h"

#include "catalogue/pitch/DataModelPhaseAlignDevice.h"
#include "units/pitch/SynthPhaseAlignDevice.h"

#include <gtest/gtest.h>

namespace tarvex::test
{
namespace
{
struct WaveAlign : RuntimeDevice<DataModelPhaseAlignDevice>
{
    explicit WaveAlign (double rate = 48000.0) : RuntimeDevice (11000, rate) {}

    // Downcasts the fixture's unit; a wrong type throws std::bad_cast instead of giving null.
    SynthPhaseAlignDevice& aligner() { return dynamic_cast<SynthPhaseAlignDevice&> (*unit); }
};

// Shifts the signal `by` samples later at the same length, with zeros in front and the last `by`
// samples dropped: {1, 2, 3, 4} by 1 gives {0, 1, 2, 3}. `by` must not exceed the size.
std::vector<float> delayed (const std::vector<float>& signal, int by)
{
    std::vector<float> out (signal.size(), 0.0f);
    std::copy (signal.begin(), signal.end() - by, out.begin() + by);
    return out;
}

// A one-pole low-pass from zero state: each output moves a tenth of the way toward the input, so a
// step of 1 gives 0.1, 0.19, 0.271 and so on.
std::vector<float> lowPassed (const std::vector<float>& signal)
{
    std::vector<float> out (signal.size());
    float state = 0.0f;
    for (size_t n = 0; n < signal.size(); ++n)
        out[n] = state += 0.1f * (signal[n] - state);
    return out;
}
} // namespace

TEST (SynthPhaseAlignDevice, GrainLengthAndLatencyFollowRateAndAnalysisSize)
{
    struct Row
    {
        double rate;
        int size, grain, latency;
    };

    // Where the grain is longer than the chosen time (from just above 48 to 85.3 kHz), it is the
    // latency of every path.
    for (const auto& row : { Row { 48000.0, 1, 2048, 2304 }, Row { 48000.0, 0, 1024, 1152 }, Row { 44100.0, 1, 2048, 2117 },
                             Row { 44100.0, 0, 1024, 1058 }, Row { 96000.0, 1, 4096, 4608 }, Row { 44100.5, 0, 1024, 1058 },
                             Row { 50000.0, 0, 2048, 2048 }, Row { 64000.0, 1, 4096, 4096 } })
    {
        SCOPED_TRACE (row.rate);
        SCOPED_TRACE (row.size);
        // The static formulas are checked first, then a device at the same rate. For example, 44.1
        // kHz at size 0 gives a grain of 1024 and a latency of 1058, which is 24 ms (1058.4)
        // rounded.
        EXPECT_EQ (SynthPhaseAlignDevice::grainLengthFor (row.size, row.rate), row.grain);
        EXPECT_EQ (SynthPhaseAlignDevice::latencySamplesFor (row.size, row.rate), row.latency);

        // Switched off, the output is input 1 plus the reference at "refgain", both exactly c late.
        WaveAlign align (row.rate);
        align.set (align.device.getAnalysisSize(), row.size);
        align.set (align.device.getOn(), false);
        align.set (align.device.getReferenceGain().gain, 0.5f);
        const auto input1 = whiteNoise (8000, 1);
        const auto reference = whiteNoise (8000, 2);
        const auto out = render (align, input1, nullptr, 64, &reference);
        EXPECT_EQ (align.aligner().getGrainLength(), row.grain);

        // From the point where "refgain" has glided from its default to 0.5.
        for (size_t n = 0; n < input1.size(); ++n)
        {
            const auto c = (size_t) row.latency;
            if (n < c)
            {
                ASSERT_EQ (out.left[n], 0.0f) << n;
            }
            else if (n >= 2400)
            {
                ASSERT_NEAR (out.left[n], input1[n - c] + 0.5f * reference[n - c], 2.0e-6f) << n;
            }
        }
    }
}

TEST (SynthPhaseAlignDevice, LinesADelayedCopyUpWithTheReference)
{
    struct Row
    {
        double rate;
        int grain, latency;
    };

    // At 64 kHz the grain is longer than 48 ms and sets the latency.
    for (const auto& [rate, a, c] : { Row { 48000.0, 2048, 2304 }, Row { 64000.0, 4096, 4096 } })
    {
        for (const bool smooth : { false, true })
        {
            SCOPED_TRACE (rate);
            SCOPED_TRACE (smooth);
            const auto noise = whiteNoise (48000, 3);
            const auto reference = smooth ? lowPassed (noise) : noise;
            // Input 1 trails the reference by 100 samples, which is the lag the device must
            // report.
            const auto input1 = delayed (reference, 100);

            WaveAlign align (rate);
            // A reference gain of 0 leaves only the aligned input 1 in the output.
            align.set (align.device.getReferenceGain().gain, 0.0f);
            EXPECT_EQ (juce::roundToInt (align.device.getLatencySamples (rate)), c);

            std::vector<float> out;
            for (size_t n = 0; n < reference.size(); ++n)
            {
                if (n % 64 == 0)
                    align.block();
                out.push_back (align.sample ({ input1[n], input1[n] }, { reference[n], reference[n] }).left);
                // Checks once per grain, at its middle, after four grains: at 48 kHz that is n =
                // 9216, 11264 and so on.
                if (n > (size_t) (4 * a) && n % (size_t) a == (size_t) a / 2)
                {
                    ASSERT_NEAR (align.aligner().getLastLag(), 100.0f, 0.05f) << n;
                }
            }

            const auto target = delayed (reference, c);
            std::vector<float> difference;
            for (size_t n = (size_t) (6 * a); n < out.size(); ++n)
                difference.push_back (out[n] - target[n]);
            // From six grains on, the output must match the reference delayed by c to within -40
            // dB.
            EXPECT_LT (decibels (rms (difference) / rms (target, (size_t) (6 * a))), -40.0);
        }
    }
}

TEST (SynthPhaseAlignDevice, WithoutAPeakTheLagDecaysPerGrain)
{
    WaveAlign align;
    const auto reference = whiteNoise (24000, 4);
    const auto input1 = delayed (reference, 50);
    render (align, input1, nullptr, 64, &reference);
    float lag = align.aligner().getLastLag();
    ASSERT_NEAR (lag, 50.0f, 0.05f);

    // Input 1 falls silent: each following grain finds no peak.
    const std::vector<float> silence (2048, 0.0f);
    render (align, silence, nullptr, 64, &reference);
    // After two silent renders of 2048 samples, the lag must already have started to fall.
    render (align, silence, nullptr, 64, &reference);
    lag = align.aligner().getLastLag();
    EXPECT_LT (lag, 50.0f);
    for (int grain = 0; grain < 3; ++grain)
    {
        render (align, silence, nullptr, 64, &reference);
        // Each further grain scales the lag by 0.95, so 40 becomes 38, then 36.1.
        EXPECT_NEAR (align.aligner().getLastLag(), lag * 0.95f, 1.0e-3f) << grain;
        lag = align.aligner().getLastLag();
    }
}
} // namespace tarvex::test
