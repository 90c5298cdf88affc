/*
 * These tests drive PhaseVocoderPitchShifter one sample at a time at a fixed shift factor. At
 * factor 1 it must return the input at unit gain, delayed by the frame size, and stay silent for
 * the first step. Factors 2 and 0.5 must move a 1 kHz tone by an octave, and a minute of high sine
 * must keep its level. Calling prepare again must restart from silence, a NaN factor must keep the
 * output finite, and out-of-range frame and oversampling values must be clamped.
 */
#include "engine/units/pitch/PitchTestSupport.h"

#include "units/dsp/PhaseVocoderPitchShifter.h"

#include <gtest/gtest.h>

namespace tarvex::test
{
namespace
{
// Calls process once per input sample with the same factor, and returns an output of the same
// length.
std::vector<float> shift (PhaseVocoderPitchShifter& shifter, const std::vector<float>& input, float factor)
{
    std::vector<float> out (input.size());
    for (size_t n = 0; n < input.size(); ++n)
        out[n] = shifter.process (factor, input[n]);
    return out;
}

// The level of out - input delayed by `delay`, relative to the input, over the tail.
double residualDb (const std::vector<float>& input, const std::vector<float>& out, int delay, size_t from)
{
    std::vector<float> difference;
    std::vector<float> reference;
    for (size_t n = from; n < out.size(); ++n)
    {
        difference.push_back (out[n] - input[n - (size_t) delay]);
        reference.push_back (input[n - (size_t) delay]);
    }
    return decibels (rms (difference) / rms (reference));
}
} // namespace

TEST (PhaseVocoderPitchShifter, FactorOneGivesTheInputAtUnitGainDelayedByTheFrame)
{
    struct Size
    {
        int frame, oversampling, latency;
    };

    // The expected latencies equal frame minus step: 1024 - 256 = 768 and 2048 - 2048/8 = 1792.
    for (const auto size : { Size { 1024, 4, 768 }, Size { 2048, 8, 1792 } })
    {
        PhaseVocoderPitchShifter shifter (2048);
        shifter.prepare (48000.0, size.frame, size.oversampling);
        EXPECT_EQ (shifter.getLatency(), size.latency);
        EXPECT_EQ (shifter.getStepSize(), size.frame / size.oversampling);

        for (const double frequency : { 440.0, 1000.0, 2500.0, 5000.0 })
        {
            SCOPED_TRACE (frequency);
            // prepare is called again for each frequency, so each tone starts from silence.
            shifter.prepare (48000.0, size.frame, size.oversampling);
            const auto input = sine (frequency, 48000.0, 24000);
            const auto out = shift (shifter, input, 1.0f);

            // Silent until the first frame's output step.
            for (int n = 0; n < shifter.getStepSize(); ++n)
                ASSERT_EQ (out[(size_t) n], 0.0f) << n;

            EXPECT_NEAR (decibels (rms (out, 8192) / rms (input, 8192)), 0.0, 0.05);
            // The residual is measured against the input delayed by the full frame, not by
            // getLatency().
            EXPECT_LT (residualDb (input, out, size.frame, 8192), -40.0);
        }
    }
}

TEST (PhaseVocoderPitchShifter, FactorTwoAndAHalfMoveAThousandHertzByAnOctave)
{
    // Each factor must leave a clear tone at its target (2000 Hz for 2, 500 Hz for 0.5) and under
    // 5% of that level at the original 1000 Hz.
    for (const auto& [factor, to] : { std::pair { 2.0f, 2000.0 }, std::pair { 0.5f, 500.0 } })
    {
        PhaseVocoderPitchShifter shifter (2048);
        shifter.prepare (48000.0, 2048, 8);
        const auto out = shift (shifter, sine (1000.0, 48000.0, 48000), factor);

        const double level = windowedToneLevel (out, to, 48000.0, 8192);
        EXPECT_GT (level, 0.2) << factor;
        EXPECT_LT (windowedToneLevel (out, 1000.0, 48000.0, 8192), 0.05 * level) << factor;
    }
}

TEST (PhaseVocoderPitchShifter, SixtySecondsOfAHighSineKeepTheirLevel)
{
    PhaseVocoderPitchShifter shifter (1024);
    shifter.prepare (48000.0, 1024, 4);
    // 60 seconds at 48 kHz is 2,880,000 samples. The checks look only at the last 48000, to catch
    // slow drift in phase or level.
    const auto input = sine (10000.0, 48000.0, 60 * 48000);
    const auto out = shift (shifter, input, 1.0f);

    EXPECT_LT (residualDb (input, out, 1024, out.size() - 48000), -50.0);
    EXPECT_NEAR (rms (out, out.size() - 48000) / rms (input, out.size() - 48000), 1.0, 0.01);
}

TEST (PhaseVocoderPitchShifter, APreparedAgainShifterStartsFromSilenceAndOddInputStaysInside)
{
    PhaseVocoderPitchShifter shifter (2048);
    // The fractional rate 44100.5 checks that prepare accepts a rate that is not a whole number.
    shifter.prepare (44100.5, 2048, 8);
    shift (shifter, whiteNoise (10000), 1.5f);

    shifter.prepare (44100.5, 2048, 8);
    // The factor is NaN for every sample. The output must still start silent for one step and stay
    // finite throughout.
    const auto out = shift (shifter, whiteNoise (10000, 2), std::numeric_limits<float>::quiet_NaN());
    for (int n = 0; n < shifter.getStepSize(); ++n)
        ASSERT_EQ (out[(size_t) n], 0.0f) << n;
    for (const float y : out)
        ASSERT_TRUE (std::isfinite (y));

    // Sizes outside the supported range are brought into it.
    shifter.prepare (48000.0, 1 << 20, 1000);
    EXPECT_EQ (shifter.getFrameSize(), 2048);
    EXPECT_EQ (shifter.getOversampling(), 512);
    shifter.prepare (48000.0, 1000, 0);
    EXPECT_EQ (shifter.getFrameSize(), 512);
    EXPECT_EQ (shifter.getOversampling(), 1);
}
} // namespace tarvex::test
