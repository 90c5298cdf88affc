/*
 * Checks the frequency shifter (type 6000) at 48 kHz. With no shift it must match the Hilbert
 * transformer's first output on both channels. A 1 kHz tone must move by the shift, with stereo
 * spread shifting the right channel the other way, while the mirror image stays at least 40 dB
 * down. Full feedback must stay finite and bounded, and a dry mix or switching off must glide to
 * the input.
 */
#include "engine/units/pitch/PitchTestSupport.h"

#include "catalogue/pitch/DataModelFrequencyShifterDevice.h"
#include "units/dsp/HilbertTransformer.h"

#include <gtest/gtest.h>

namespace tarvex::test
{
namespace
{
struct FrequencyShifter : RuntimeDevice<DataModelFrequencyShifterDevice>
{
    FrequencyShifter() : RuntimeDevice (6000) {}
};

constexpr double rate = 48000.0;
constexpr int length = 48000;
// 4800 samples, 0.1 s at 48 kHz, are skipped before levels are measured.
constexpr size_t settled = 4800;
} // namespace

TEST (SynthFrequencyShifterDevice, NoShiftGivesTheHilbertAllPass)
{
    FrequencyShifter shifter;
    const auto input = whiteNoise (4096);
    const auto out = render (shifter, input);

    HilbertTransformer reference;
    for (size_t n = 0; n < input.size(); ++n)
    {
        float a, b;
        reference.processSample (input[n], a, b);
        // Up to the rounding of the dry/wet mix at full wet.
        ASSERT_NEAR (out.left[n], a, 1.0e-6f) << n;
        ASSERT_NEAR (out.right[n], a, 1.0e-6f) << n;
    }
}

TEST (SynthFrequencyShifterDevice, ShiftsUpOrDownWithTheImageFarBelow)
{
    struct Row
    {
        float shift;
        bool spread;
        double leftTo, rightTo;
    };

    // With spread on, the right channel shifts the opposite way: a shift of -500 takes left to 500
    // Hz and right to 1500 Hz.
    const Row rows[] {
        { 100.0f, false, 1100.0, 1100.0 },
        { -100.0f, false, 900.0, 900.0 },
        { 100.0f, true, 1100.0, 900.0 },
        { -500.0f, true, 500.0, 1500.0 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.shift);
        SCOPED_TRACE (row.spread);
        FrequencyShifter shifter;
        shifter.set (shifter.device.getShift().generic, row.shift);
        shifter.set (shifter.device.getStereoSpread(), row.spread ? 1 : 0);
        const auto out = render (shifter, sine (1000.0, rate, length));

        const auto check = [&] (const std::vector<float>& channel, double to)
        {
            // The unwanted image mirrors the wanted tone around 1 kHz, for example 900 Hz when the
            // tone is shifted to 1100 Hz.
            const double image = 2000.0 - to;
            const double wanted = windowedToneLevel (channel, to, rate, settled);
            // The shifted tone keeps the input amplitude of 0.5, and the original 1 kHz tone is
            // almost gone.
            EXPECT_NEAR (wanted, 0.5, 0.01) << to;
            EXPECT_LT (decibels (windowedToneLevel (channel, image, rate, settled) / wanted), -40.0) << to;
            EXPECT_LT (windowedToneLevel (channel, 1000.0, rate, settled), 0.005) << to;
        };
        check (out.left, row.leftTo);
        check (out.right, row.rightTo);
    }
}

TEST (SynthFrequencyShifterDevice, FullFeedbackStaysBounded)
{
    FrequencyShifter shifter;
    shifter.set (shifter.device.getFeedback().generic, 1.0f);
    shifter.set (shifter.device.getShift().generic, 0.0f);
    // A full-scale sine drives the feedback loop at its hardest.
    const auto out = render (shifter, sine (1000.0, rate, length, 1.0f));

    float peak = 0.0f;
    for (const float y : out.left)
    {
        ASSERT_TRUE (std::isfinite (y));
        peak = std::max (peak, std::abs (y));
    }
    EXPECT_LT (peak, 10.0f); // a steady unit sine gains at most 1 / (1 - 0.8)
}

TEST (SynthFrequencyShifterDevice, DryWetAndOffGlideToTheDryInput)
{
    for (const bool switchOff : { false, true })
    {
        FrequencyShifter shifter;
        shifter.set (shifter.device.getShift().generic, 250.0f);
        shifter.set (shifter.device.getFeedback().generic, 0.5f);
        if (switchOff)
            shifter.set (shifter.device.getOn(), false);
        else
            shifter.set (shifter.device.getDryWet().generic, 0.0f);

        const auto input = whiteNoise (4800);
        const auto out = render (shifter, input);
        // From sample 2400 on, both the dry mix and the off switch leave the plain input, with
        // shift and feedback removed.
        for (size_t n = 2400; n < input.size(); ++n)
            ASSERT_NEAR (out.left[n], input[n], 1.0e-5f) << n;
    }
}
} // namespace tarvex::test
