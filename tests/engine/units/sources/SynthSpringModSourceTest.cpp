/*
 * Tests for the spring mod source. The input's generic value drives a mass, and the position or
 * offset output is read each sample. The checks cover a step overshooting the same way at 44.1 and
 * 48 kHz, full damping without stiffness creeping up without overshoot, the blend, offset and
 * bipolar modes, reset returning the mass to the input, and display writes happening only while a
 * reader exists and the voice is displayed.
 */
#include "engine/units/RuntimeModSourceFixture.h"

#include "catalogue/sources/DataModelSpringModSource.h"
#include "units/sources/SynthSpringModSource.h"

#include <gtest/gtest.h>

namespace tarvex::test
{
namespace
{
struct Spring : RuntimeControlSource<DataModelSpringModSource, SynthSpringModSource>
{
    // One update runs at once, so parameters apply before the first sample.
    explicit Spring (double rate = 48000.0) : RuntimeControlSource (440, rate) { block(); }

    void input (float value) { set (source.getInput().generic, value); }

    struct Peak
    {
        float position;
        double seconds;
    };

    // The highest position over a number of samples, and when it came.
    Peak peakPosition (int numSamples)
    {
        // Starting at −1 lets the first sampled position replace the peak.
        Peak peak { -1.0f, 0.0 };
        for (int n = 0; n < numSamples; ++n)
        {
            sample();
            if (runtime.getPosition() > peak.position)
                peak = { runtime.getPosition(), (n + 1) / engineRate };
        }
        return peak;
    }
};
} // namespace

TEST (SynthSpringModSource, AStepOvershootsTheSameAtEveryRate)
{
    for (const double rate : { 44100.0, 48000.0 })
    {
        SCOPED_TRACE (rate);
        Spring spring (rate);
        spring.input (0.0f);
        // The first sample places the mass on the input, so it starts with no motion.
        EXPECT_EQ (spring.sample(), 0.0f); // the first sample puts the mass on the input

        spring.input (1.0f);
        const auto peak = spring.peakPosition ((int) rate / 4);
        // The same peak height and time at both rates shows the motion does not depend on the
        // sample rate.
        EXPECT_NEAR (peak.position, 1.5346f, 2e-3f);
        EXPECT_NEAR (peak.seconds, 0.0736, 1.5e-3);
        // The position itself still exceeds 1 here, but the output is clamped.
        EXPECT_EQ (spring.sample(), 1.0f) << "the position output clamps at 1";
        EXPECT_NEAR (spring.run ((int) rate * 4), 1.0f, 1e-3f) << "and settles on the input";
    }

    // The offset around 0.5, half blended.
    Spring offset;
    offset.set (offset.source.getOutputMode(), (int) DataModelSpringModSource::springOffset);
    offset.set (offset.source.getBlend(), 0.5f);
    offset.input (0.0f);
    EXPECT_EQ (offset.sample(), 0.5f);
    offset.input (1.0f);
    float highest = 0.0f;
    for (int n = 0; n < 12000; ++n)
        highest = std::max (highest, offset.sample());
    // The offset (position − input) peaks at about 0.5346, and half blended around 0.5 it gives
    // 0.5 + 0.5·0.5346 ≈ 0.767.
    EXPECT_NEAR (highest, 0.767f, 2e-3f);
}

TEST (SynthSpringModSource, FullDampingWithoutTensionCreepsWithoutOvershoot)
{
    Spring spring;
    spring.set (spring.source.getStiffness().generic, 0.0f);
    spring.set (spring.source.getDamping().generic, 1.0f);
    spring.input (0.2f);
    spring.sample();
    spring.input (0.8f);

    float previous = spring.sample();
    for (int n = 0; n < 48000 * 4; ++n)
    {
        const float y = spring.sample();
        // Each sample moves the same way as the last and never passes the 0.8 target.
        ASSERT_GE (y, previous) << n;
        ASSERT_LE (y, 0.8f) << n;
        previous = y;
    }
    // Even without stiffness, the mass gets past halfway to the target within 4 s.
    EXPECT_GT (previous, 0.5f);
}

TEST (SynthSpringModSource, BlendAndBipolarShapeTheOutput)
{
    struct Case
    {
        int mode;
        float blend;
        bool bipolar;
        float expected; // while the input jumps between 0.1 and 0.9
    };

    // Mode 0 with blend 0 follows the input exactly (marked by −1). Mode 1 with blend 0 holds 0.5,
    // or 0 when bipolar.
    for (const auto& c : { Case { 0, 0.0f, false, -1.0f }, Case { 1, 0.0f, false, 0.5f }, Case { 1, 0.0f, true, 0.0f } })
    {
        Spring spring;
        spring.set (spring.source.getOutputMode(), c.mode);
        spring.set (spring.source.getBlend(), c.blend);
        spring.set (spring.source.getBipolar(), c.bipolar);

        for (int n = 0; n < 4800; ++n)
        {
            // The input alternates between 0.1 and 0.9 every 700 samples.
            const float x = (n / 700) % 2 == 0 ? 0.1f : 0.9f;
            spring.input (x);
            ASSERT_EQ (spring.sample(), c.expected < 0.0f ? x : c.expected) << n;
        }
    }

    // Bipolar stays within -0.5..0.5 however far the spring swings.
    Spring swinging;
    swinging.set (swinging.source.getBipolar(), true);
    swinging.set (swinging.source.getDamping().generic, 0.0f);
    // No damping and high stiffness make the mass swing far past the input.
    swinging.set (swinging.source.getStiffness().generic, 2.0f);
    for (int n = 0; n < 48000; ++n)
    {
        swinging.input ((n / 300) % 2 == 0 ? 0.0f : 1.0f);
        const float y = swinging.sample();
        ASSERT_TRUE (y >= -0.5f && y <= 0.5f) << n << " " << y;
    }
}

TEST (SynthSpringModSource, ResetPutsTheMassBackOnTheInput)
{
    Spring spring;
    spring.input (0.0f);
    spring.sample();
    spring.input (1.0f);
    spring.run (1000);

    spring.input (0.3f);
    spring.note (CommandIndex::resetState);
    // The reset puts the mass on 0.3 with no velocity, so it stays there.
    EXPECT_EQ (spring.sample(), 0.3f);
    EXPECT_EQ (spring.run (100), 0.3f);
}

TEST (SynthSpringModSource, DisplayWritesOutputAndInputOnlyWhileViewedInTheDisplayedVoice)
{
    Spring spring;
    auto& display = spring.source.getDisplay();
    EXPECT_EQ (spring.runtime.getDisplayStep(), 139);

    spring.voice.isDisplayedVoice = true;
    spring.run (500);
    // Without a reader, nothing is written even for the displayed voice.
    EXPECT_EQ (display.getWritePosition(), 0); // nobody reads it

    display.addReader();
    spring.voice.isDisplayedVoice = false;
    spring.run (500);
    EXPECT_EQ (display.getWritePosition(), 0);

    // The counter did not move meanwhile: the first viewed sample writes.
    spring.voice.isDisplayedVoice = true;
    spring.input (0.0f);
    spring.note (CommandIndex::resetState);
    spring.sample();
    spring.input (1.0f);
    spring.run (139);
    // The first viewed sample writes slot 0 and the 139th after it writes slot 1. Channel 0 holds
    // the output and channel 1 the input: 0 and 0, then a rising position and 1.
    EXPECT_EQ (display.getWritePosition(), 2);
    EXPECT_EQ (display.getBuffer().getSample (0, 0), 0.0f);
    EXPECT_EQ (display.getBuffer().getSample (1, 0), 0.0f);
    EXPECT_GT (display.getBuffer().getSample (0, 1), 0.0f);
    EXPECT_EQ (display.getBuffer().getSample (1, 1), 1.0f);
    // Balances addReader above.
    display.removeReader();
}
} // namespace tarvex::test
