#include "engine/units/RuntimeDeviceFixture.h"

#include "catalogue/modfx/DataModelChorusDevice.h"
#include "units/modfx/SynthChorusDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace tarvex::test
{
namespace
{
struct Chorus : RuntimeDevice<DataModelChorusDevice>
{
    explicit Chorus (double rate = 48000.0) : RuntimeDevice (5500, rate) {}

    void setup (float position, float preDelay, float range, int spread, float dryWet = 1.0f)
    {
        set (device.getModulation().generic, position);
        set (device.getPreDelay(), preDelay);
        set (device.getRange(), range);
        set (device.getSpread(), spread);
        set (device.getDryWet().generic, dryWet);
        block();
    }

    std::vector<Frame> impulseResponse (int numSamples)
    {
        std::vector<Frame> out;
        for (int i = 0; i < numSamples; ++i)
            out.push_back (sample (i == 0 ? Frame { 1.0f, 1.0f } : Frame {}));
        return out;
    }
};

// The sample index of the loudest output; an impulse read at a delay within a hair of a whole
// sample (the stored values snap to their interval) arrives there at full height.
int arrival (const std::vector<Frame>& out, bool right)
{
    int loudest = 0;
    for (size_t i = 0; i < out.size(); ++i)
        if (std::abs (right ? out[i].right : out[i].left) > std::abs (right ? out[(size_t) loudest].right : out[(size_t) loudest].left))
            loudest = (int) i;
    return loudest;
}
} // namespace

TEST (SynthChorusDevice, RingHoldsTheLongestDelay)
{
    EXPECT_EQ (SynthChorusDevice::ringLengthFor (48000.0), 3424);
    EXPECT_EQ (SynthChorusDevice::ringLengthFor (44100.0), 3229);

    // "prdly" and "range" both at their top: 0.05 s.
    Chorus chorus;
    chorus.setup (1.0f, 0.025f, 0.025f, DataModelChorusDevice::off);
    const auto out = chorus.impulseResponse (2402);
    EXPECT_EQ (arrival (out, false), 2400);
    EXPECT_NEAR (out[2400].left, 1.0f, 1.0e-3f);
}

// Without feedback and fully wet: the input delayed by "prdly" + "range" x position, both channels
// alike without spread; with spread the right channel takes the mirrored position. An integer
// delay returns the stored sample.
TEST (SynthChorusDevice, DelayIsPreDelayPlusRangeTimesPosition)
{
    struct Row
    {
        float position, preDelay, range;
        int spread;
        int left, right; // samples at 48 kHz
    };

    const Row rows[] {
        { 0.5f, 0.0125f, 0.0125f, DataModelChorusDevice::off, 900, 900 },
        { 0.5f, 0.0125f, 0.0125f, DataModelChorusDevice::spreadPhase, 900, 900 },
        { 0.0f, 0.0125f, 0.0125f, DataModelChorusDevice::spreadPhase, 600, 1200 },
        { 1.0f, 0.005f, 0.01f, DataModelChorusDevice::spreadPhase, 720, 240 },
        { 0.0f, 0.0f, 0.001f, DataModelChorusDevice::off, 0, 0 }, // no pre-delay: the sample just written
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.position) + " " + juce::String (row.spread));
        Chorus chorus;
        chorus.setup (row.position, row.preDelay, row.range, row.spread);
        const auto out = chorus.impulseResponse (1300);

        EXPECT_EQ (arrival (out, false), row.left);
        EXPECT_EQ (arrival (out, true), row.right);
        EXPECT_NEAR (out[(size_t) row.left].left, 1.0f, 1.0e-3f);
        EXPECT_NEAR (out[(size_t) row.right].right, 1.0f, 1.0e-3f);
    }
}

// At 44.1 kHz the default delay is 826.875 samples: a slow sine comes out shifted by exactly that.
TEST (SynthChorusDevice, FractionalDelayReadsCubically)
{
    Chorus chorus (44100.0);
    chorus.setup (0.5f, 0.0125f, 0.0125f, DataModelChorusDevice::off);

    const double w = 2.0 * juce::MathConstants<double>::pi * 200.0 / 44100.0;
    double worst = 0.0;
    for (int i = 0; i < 4000; ++i)
    {
        const auto out = chorus.sample ({ (float) std::sin (w * i), 0.0f });
        if (i > 900)
            worst = std::max (worst, std::abs (out.left - std::sin (w * (i - 826.875))));
    }
    EXPECT_LT (worst, 1.0e-4);
}

TEST (SynthChorusDevice, DryWetGains)
{
    struct Row
    {
        float dryWet;
        bool on;
        float dryGain, wetGain;
    };

    for (const auto& row : { Row { 1.0f, true, 0.0f, 1.0f }, Row { 0.5f, true, 1.0f, 1.0f }, Row { 0.0f, true, 1.0f, 0.0f },
                             Row { 1.0f, false, 1.0f, 0.0f } })
    {
        SCOPED_TRACE (juce::String (row.dryWet) + (row.on ? " on" : " off"));
        Chorus chorus;
        chorus.set (chorus.device.getOn(), row.on);
        chorus.setup (0.5f, 0.0125f, 0.0125f, DataModelChorusDevice::off, row.dryWet);
        const auto out = chorus.impulseResponse (901);
        EXPECT_FLOAT_EQ (out[0].left, row.dryGain);
        EXPECT_NEAR (out[900].left, row.wetGain, 1.0e-6f);
    }
}

// Feedback returns T(0.8 x read) per pass: the second echo of a small impulse is 0.8 x the first,
// and full feedback on full-scale noise stays bounded.
TEST (SynthChorusDevice, FeedbackRepeatsSaturatedAndBounded)
{
    {
        Chorus chorus;
        chorus.set (chorus.device.getFeedback().generic, 1.0f);
        chorus.setup (0.5f, 0.0125f, 0.0125f, DataModelChorusDevice::off);
        std::vector<float> out;
        for (int i = 0; i < 1801; ++i)
            out.push_back (chorus.sample ({ i == 0 ? 0.001f : 0.0f, 0.0f }).left);
        EXPECT_NEAR (out[900], 0.001f, 1.0e-9f);
        EXPECT_NEAR (out[1800], 0.0008f, 1.0e-9f);
    }

    for (const double rate : { 44100.5, 64000.0 })
    {
        Chorus chorus (rate);
        chorus.set (chorus.device.getFeedback().generic, 1.0f);
        chorus.setup (0.0f, 0.0f, 0.001f, DataModelChorusDevice::spreadPhase);

        std::mt19937 random (5);
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
        float peak = 0.0f;
        for (int i = 0; i < 48000; ++i)
        {
            const auto out = chorus.sample ({ noise (random), noise (random) });
            peak = std::max ({ peak, std::abs (out.left), std::abs (out.right) });
        }
        EXPECT_TRUE (std::isfinite (peak));
        EXPECT_LT (peak, 8.0f);
    }
}
} // namespace tarvex::test
