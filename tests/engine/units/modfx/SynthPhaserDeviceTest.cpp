#include "engine/units/RuntimeDeviceFixture.h"

#include "catalogue/modfx/DataModelPhaserDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace tarvex::test
{
namespace
{
struct Phaser : RuntimeDevice<DataModelPhaserDevice>
{
    explicit Phaser (double rate = 48000.0) : RuntimeDevice (4200, rate) {}

    void setup (int stages, float cutoffHz, float feedback, float dryWet)
    {
        set (device.getNumStages(), stages);
        set (device.getCutoff().frequency, cutoffHz);
        set (device.getFeedback().generic, feedback);
        set (device.getDryWet().generic, dryWet);
        block();
    }

    std::vector<float> impulseResponse (int numSamples)
    {
        std::vector<float> out;
        for (int i = 0; i < numSamples; ++i)
            out.push_back (sample ({ i == 0 ? 1.0f : 0.0f, 0.0f }).left);
        return out;
    }
};

// |H| at a frequency, from an impulse response that has died away.
double magnitudeAt (const std::vector<float>& response, double hz, double rate = 48000.0)
{
    std::complex<double> sum;
    for (size_t n = 0; n < response.size(); ++n)
        sum += (double) response[n] * std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * hz * (double) n / rate);
    return std::abs (sum);
}
} // namespace

// Dry plus all-passed: the stages' phases cancel the dry signal at their nulls, and DC passes twice.
TEST (SynthPhaserDevice, NullsWhereTheStagesTurnByHalfACycle)
{
    struct Row
    {
        int stages;
        std::vector<double> nulls;
    };

    const double warped = 48000.0 / juce::MathConstants<double>::pi * std::atan (juce::MathConstants<double>::pi * 1000.0 / 48000.0);
    EXPECT_NEAR (warped, 998.58, 0.005);

    for (const auto& row : { Row { 1, { 24000.0 } }, Row { 2, { warped } }, Row { 4, { 414.11, 2394.42 } }, Row { 6, {} } })
    {
        SCOPED_TRACE (row.stages);
        Phaser phaser;
        phaser.setup (row.stages, 1000.0f, 0.0f, 1.0f);
        const auto response = phaser.impulseResponse (4096);

        EXPECT_NEAR (magnitudeAt (response, 0.0), 2.0, 1.0e-5);
        for (const double null : row.nulls)
        {
            EXPECT_LT (magnitudeAt (response, null), 2.0e-3) << null;
            if (row.stages > 1)
            {
                EXPECT_GT (magnitudeAt (response, null * 0.9), 0.05) << null;
            }
        }

        if (row.stages == 1)
        {
            // Falling all the way up, without a null before Nyquist.
            for (double hz = 100.0; hz < 24000.0; hz += 100.0)
                ASSERT_LT (magnitudeAt (response, hz), magnitudeAt (response, hz - 100.0)) << hz;
        }
    }
}

// Without pre-warping a cutoff above rate / pi makes the coefficient negative: one stage's first
// output sample is -k.
TEST (SynthPhaserDevice, HighCutoffGivesANegativeCoefficient)
{
    Phaser phaser;
    phaser.setup (1, 16000.0f, 0.0f, 1.0f);
    const double x = 16000.0 * juce::MathConstants<double>::pi / 48000.0;
    const double k = (1.0 - x) / (1.0 + x);
    EXPECT_NEAR (k, -0.02305, 1.0e-5);
    EXPECT_NEAR (phaser.impulseResponse (1)[0], 1.0 - k, 1.0e-6);
}

TEST (SynthPhaserDevice, DryWetZeroOrOffGivesTheDryInput)
{
    for (const bool on : { true, false })
    {
        Phaser phaser;
        phaser.set (phaser.device.getOn(), on);
        phaser.setup (4, 1000.0f, 0.5f, on ? 0.0f : 1.0f);
        for (int i = 0; i < 64; ++i)
        {
            const Frame in { std::sin (0.1f * (float) i), -0.5f };
            ASSERT_EQ (phaser.sample (in), in) << i;
        }
    }
}

// Full feedback is a loop gain of -0.9 through all-passes: bounded on full-scale noise at any
// stage count, at the cutoff's ends and at odd rates.
TEST (SynthPhaserDevice, FullFeedbackStaysBounded)
{
    for (const double rate : { 44100.5, 64000.0 })
        for (const int stages : { 1, 6 })
            for (const float hz : { 20.0f, 16000.0f })
            {
                SCOPED_TRACE (juce::String (rate) + " " + juce::String (stages) + " " + juce::String (hz));
                Phaser phaser (rate);
                phaser.setup (stages, hz, 1.0f, 1.0f);

                std::mt19937 random (3);
                std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
                float peak = 0.0f;
                for (int i = 0; i < 48000; ++i)
                {
                    const auto out = phaser.sample ({ noise (random), noise (random) });
                    peak = std::max ({ peak, std::abs (out.left), std::abs (out.right) });
                }
                EXPECT_TRUE (std::isfinite (peak));
                EXPECT_LT (peak, 40.0f); // |1 + A / (1 + 0.9 A)| <= 1 + 1 / 0.1 for an all-pass A
            }
}
} // namespace tarvex::test
