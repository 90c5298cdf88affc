#include "engine/units/RuntimeDeviceFixture.h"

#include "catalogue/modfx/DataModelCombFilterDevice.h"
#include "units/dsp/PadeApproximants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace tarvex::test
{
namespace
{
struct Flanger : RuntimeDevice<DataModelCombFilterDevice>
{
    explicit Flanger (double rate = 48000.0) : RuntimeDevice (4100, rate) {}

    void setup (float hz, float fb, float damp, float dryWet)
    {
        set (device.getFrequency().frequency, hz);
        set (device.getFeedback().generic, fb);
        set (device.getDamping().generic, damp);
        set (device.getDryWet().generic, dryWet);
        block();
    }

    // The left output of an impulse of the given height followed by silence.
    std::vector<float> impulseResponse (int numSamples, float height = 0.001f)
    {
        std::vector<float> out;
        for (int i = 0; i < numSamples; ++i)
            out.push_back (sample ({ i == 0 ? height : 0.0f, 0.0f }).left);
        return out;
    }
};

double dampingPole (double hz) { return std::exp (-hz * 2.0 * juce::MathConstants<double>::pi / 48000.0); }
} // namespace

TEST (SynthCombFilterDevice, RationalTanh)
{
    EXPECT_NEAR (pade::tanh (0.5f), 0.46211716f, 1.0e-7f);
    EXPECT_NEAR (pade::tanh (-0.5f), -0.46211716f, 1.0e-7f);
    EXPECT_NEAR (pade::tanh (3.0f), std::tanh (3.0f), 2.0e-4f);
}

// One tap, one period of "freq" back, low-passed by the damping pole: the impulse arrives whole
// at the period (read before write) and then decays by the pole per sample.
TEST (SynthCombFilterDevice, OneTapAtOnePeriodThroughTheDampingPole)
{
    struct Row
    {
        float hz, damp;
        int period;
        double pole;
    };

    const Row rows[] {
        { 480.0f, 0.0f, 100, 0.0151646 },
        { 480.0f, 1.0f, 100, 0.986995 },
        { 16.0f, 0.0f, 3000, 0.0151646 }, // the lowest tuning still fits the ring
        { 16000.0f, 0.0f, 3, 0.0151646 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.hz);
        EXPECT_NEAR (dampingPole (100.0 + 31900.0 * (1.0 - row.damp)), row.pole, 1.0e-6);

        Flanger flanger;
        flanger.setup (row.hz, 0.0f, row.damp, 1.0f);
        const auto out = flanger.impulseResponse (row.period + 4);

        for (int i = 0; i < row.period; ++i)
            ASSERT_EQ (out[(size_t) i], 0.0f) << i;

        const double first = (1.0 - row.pole) * 2.0 * pade::tanh (0.0005f);
        EXPECT_NEAR (out[(size_t) row.period], first, 1.0e-9);
        if (row.hz == 480.0f && row.damp == 0.0f)
        {
            EXPECT_NEAR (out[(size_t) row.period], 0.00098484, 1.0e-8);
        }

        for (int i = 1; i < 4; ++i)
            EXPECT_NEAR (out[(size_t) (row.period + i)], first * std::pow (row.pole, i), 1.0e-9) << i;
    }
}

// The area of each echo (the damping low-pass keeps areas) shrinks by the loop gain, which keeps
// the sign of the feedback and falls by fb x fb per 6 ms whatever the period.
TEST (SynthCombFilterDevice, FeedbackDecaysByItsSquarePerSixMilliseconds)
{
    struct Row
    {
        float hz, fb;
        int period;
    };

    for (const auto& row : { Row { 480.0f, 0.9f, 100 }, Row { 480.0f, -0.9f, 100 }, Row { 240.0f, 0.9f, 200 }, Row { 60.0f, -0.5f, 800 } })
    {
        SCOPED_TRACE (juce::String (row.hz) + " Hz, fb " + juce::String (row.fb));
        Flanger flanger;
        flanger.setup (row.hz, row.fb, 0.0f, 1.0f);
        const auto out = flanger.impulseResponse (4 * row.period);

        const auto area = [&] (int echo)
        {
            double sum = 0.0;
            for (int i = echo * row.period; i < (echo + 1) * row.period; ++i)
                sum += out[(size_t) i];
            return sum;
        };

        const double perSixMs = (double) row.fb * std::abs (row.fb);
        const double loopGain = std::copysign (std::pow (std::abs (perSixMs), row.period / 288.0), row.fb);
        if (row.period == 100)
        {
            EXPECT_NEAR (std::abs (loopGain), 0.929446, 1.0e-6);
        }

        EXPECT_NEAR (area (2) / area (1), loopGain, 1.0e-4);
        EXPECT_NEAR (area (3) / area (2), loopGain, 1.0e-4);
    }
}

// Dry and wet each at full gain in the middle of the mix, each fading out towards its own end;
// "on" false leaves the dry input alone.
TEST (SynthCombFilterDevice, DryWetAndOnSwitch)
{
    struct Row
    {
        float dryWet;
        bool on;
        float dryGain, wetGain;
    };

    for (const auto& row : { Row { 1.0f, true, 0.0f, 1.0f }, Row { 0.5f, true, 1.0f, 1.0f }, Row { 0.25f, true, 1.0f, 0.5f },
                             Row { 0.75f, true, 0.5f, 1.0f }, Row { 1.0f, false, 1.0f, 0.0f } })
    {
        SCOPED_TRACE (juce::String (row.dryWet) + (row.on ? " on" : " off"));
        Flanger flanger;
        flanger.set (flanger.device.getOn(), row.on);
        flanger.setup (480.0f, 0.0f, 0.0f, row.dryWet);
        const auto out = flanger.impulseResponse (101);

        EXPECT_FLOAT_EQ (out[0], row.dryGain * 0.001f);
        EXPECT_NEAR (out[100], row.wetGain * (1.0 - 0.0151646) * 2.0 * pade::tanh (0.0005f), 1.0e-9);
    }
}

// Full feedback of either sign on full-scale noise at the tuning's ends and at odd rates: the
// saturation keeps the loop bounded.
TEST (SynthCombFilterDevice, FullFeedbackStaysBounded)
{
    for (const double rate : { 44100.5, 64000.0, 192000.0 })
        for (const float hz : { 16.0f, 16000.0f })
            for (const float fb : { 1.0f, -1.0f })
            {
                SCOPED_TRACE (juce::String (rate) + " Hz rate, " + juce::String (hz) + " Hz, fb " + juce::String (fb));
                Flanger flanger (rate);
                flanger.setup (hz, fb, 0.0f, 1.0f);

                std::mt19937 random (7);
                std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
                float peak = 0.0f;
                for (int i = 0; i < (int) rate / 2; ++i)
                {
                    const auto out = flanger.sample ({ noise (random), noise (random) });
                    ASSERT_TRUE (std::isfinite (out.left) && std::isfinite (out.right)) << i;
                    peak = std::max ({ peak, std::abs (out.left), std::abs (out.right) });
                }
                EXPECT_LT (peak, 64.0f);
            }
}
} // namespace tarvex::test
