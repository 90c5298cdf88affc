/*
 * Checks a peak limiter that works on a block's first two channels. prepare sets a half-second
 * hold and a release coefficient from the rate. A peak above the threshold sets a gain that brings
 * it down to the threshold; that gain holds and then releases. Further channels pass untouched,
 * and a threshold at or below 0.001 turns the limiter off and drops any held peak. Processing must
 * not allocate.
 */
#include "units/dsp/OutputLimiter.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tarvex::test
{
namespace
{
    constexpr double rate = 48000.0;

    void fillSine (juce::AudioBuffer<float>& buffer, float amplitude, double frequency)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int n = 0; n < buffer.getNumSamples(); ++n)
                buffer.setSample (ch, n, amplitude * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * frequency * n / rate)));
    }
} // namespace

TEST (OutputLimiter, PrepareSetsHoldAndReleaseForTheRate)
{
    // Hold is half the rate, with halfway cases rounded to the even neighbour: 44101 gives 22050.5
    // and so 22050, while 44103 gives 22051.5 and so 22052.
    const struct { double rate; int holdLength; } cases[] {
        { 44100.0, 22050 }, { 48000.0, 24000 }, { 96000.0, 48000 }, { 44101.0, 22050 }, { 44103.0, 22052 }
    };

    for (const auto& c : cases)
    {
        OutputLimiter limiter;
        limiter.prepare (c.rate);
        EXPECT_TRUE (limiter.isEnabled());
        EXPECT_EQ (limiter.getHoldLength(), c.holdLength) << c.rate;
        // Compared exactly, so the coefficient must be exp(-pi/rate) worked out in double and
        // rounded to float once.
        EXPECT_EQ (limiter.getReleaseCoefficient(), static_cast<float> (std::exp (-juce::MathConstants<double>::pi / c.rate)));
        EXPECT_EQ (limiter.getThreshold(), 1.0f);
    }
}

TEST (OutputLimiter, FullScaleSinePeaksAtTheThreshold)
{
    OutputLimiter limiter;
    limiter.prepare (rate);
    limiter.setThreshold (0.5f);

    juce::AudioBuffer<float> buffer (2, 4800);
    // 4800 samples at 48 kHz hold a hundred whole periods of 1 kHz.
    fillSine (buffer, 1.0f, 1000.0);

    quorvane::test::AllocationCounter counter;
    limiter.processBlock (buffer);
    EXPECT_EQ (counter.allocations(), 0);

    EXPECT_TRUE (limiter.isLimiting());
    for (int ch = 0; ch < 2; ++ch)
    {
        const float peak = buffer.getMagnitude (ch, 0, buffer.getNumSamples());
        EXPECT_LE (peak, 0.5f + 1.0e-6f);
        EXPECT_GE (peak, 0.499f);
    }
}

TEST (OutputLimiter, PeakHoldsTheGainForHalfASecondThenReleases)
{
    OutputLimiter limiter;
    limiter.prepare (rate);
    limiter.setThreshold (0.5f);
    const int holdLength = limiter.getHoldLength();
    const float release = limiter.getReleaseCoefficient();

    // One full-scale sample, then a quiet steady level that shows the gain.
    juce::AudioBuffer<float> buffer (1, holdLength + 2000);
    for (int n = 0; n < buffer.getNumSamples(); ++n)
        buffer.setSample (0, n, n == 0 ? 1.0f : 0.1f);

    limiter.processBlock (buffer);

    EXPECT_FLOAT_EQ (buffer.getSample (0, 0), 0.5f);
    // The single peak of 1.0 sets a gain of 0.5, which holds over the following holdLength samples
    // of 0.1.
    for (int n = 1; n <= holdLength; ++n)
        ASSERT_FLOAT_EQ (buffer.getSample (0, n), 0.05f) << n;

    // From here the held peak glides down towards the envelope with the release coefficient.
    float envelope = 1.0f, hold = 1.0f;
    for (int n = 1; n < buffer.getNumSamples(); ++n)
    {
        // Models the detector: the envelope falls from 1.0 towards the steady 0.1 by the release
        // coefficient each sample, while the held peak stays at 1.0 until the hold ends.
        envelope = (envelope - 0.1f) * release + 0.1f;
        if (n > holdLength)
            hold = (hold - envelope) * release + envelope;
        // The gain is the threshold over the held peak, applied to the steady 0.1.
        ASSERT_FLOAT_EQ (buffer.getSample (0, n), 0.1f * 0.5f / hold) << n;
    }
    // At 48 kHz the release is exp(-pi/48000), so after 24000 samples the envelope has fallen by
    // exp(-pi/2), about 0.21, to roughly 0.29. The held peak then starts gliding down and the gain
    // rises above 0.5.
    EXPECT_GT (buffer.getSample (0, holdLength + 1), 0.05f);
}

TEST (OutputLimiter, DetectsAndLimitsOnlyTheMainPair)
{
    OutputLimiter limiter;
    limiter.prepare (rate);
    limiter.setThreshold (0.5f);

    juce::AudioBuffer<float> buffer (3, 16);
    buffer.clear();
    buffer.setSample (1, 0, -1.0f); // the right channel's peak turns both down
    buffer.setSample (0, 0, 0.4f);
    buffer.setSample (2, 0, 2.0f);  // a further channel is neither detected nor changed
    limiter.processBlock (buffer);

    // The louder channel sets one gain for the pair: a peak of 1.0 against 0.5 halves both, so 0.4
    // becomes 0.2.
    EXPECT_FLOAT_EQ (buffer.getSample (0, 0), 0.2f);
    EXPECT_FLOAT_EQ (buffer.getSample (1, 0), -0.5f);
    EXPECT_EQ (buffer.getSample (2, 0), 2.0f);

    OutputLimiter mono;
    mono.prepare (rate);
    mono.setThreshold (0.25f);
    juce::AudioBuffer<float> single (1, 4);
    single.clear();
    single.setSample (0, 0, 1.0f);
    single.setSample (0, 1, 0.5f);
    mono.processBlock (single);
    EXPECT_FLOAT_EQ (single.getSample (0, 0), 0.25f);
    // The held peak of 1.0 keeps the gain at 0.25, so the next sample of 0.5 becomes 0.125.
    EXPECT_FLOAT_EQ (single.getSample (0, 1), 0.125f);
}

TEST (OutputLimiter, OffOrQuietLeavesTheSignalAloneAndRestartsFresh)
{
    OutputLimiter limiter;
    limiter.prepare (rate);
    limiter.setThreshold (0.5f);

    juce::AudioBuffer<float> quiet (2, 480);
    fillSine (quiet, 0.3f, 440.0);
    juce::AudioBuffer<float> reference;
    reference.makeCopyOf (quiet);
    limiter.processBlock (quiet);
    EXPECT_FALSE (limiter.isLimiting());
    for (int n = 0; n < 480; ++n)
        ASSERT_EQ (quiet.getSample (0, n), reference.getSample (0, n));

    juce::AudioBuffer<float> loud (2, 480);
    fillSine (loud, 1.0f, 440.0);
    limiter.setThreshold (0.001f); // at or below 0.001 the limiter is off
    EXPECT_FALSE (limiter.isEnabled());
    reference.makeCopyOf (loud);
    limiter.processBlock (loud);
    EXPECT_FALSE (limiter.isLimiting());
    EXPECT_EQ (loud.getSample (0, 100), reference.getSample (0, 100));

    // Switched on again, it does not carry a peak from before it was off.
    limiter.setThreshold (0.5f);
    // Processes the loud block so that a peak is held before the limiter is switched off and on.
    limiter.processBlock (loud);
    fillSine (quiet, 0.3f, 440.0);
    reference.makeCopyOf (quiet);
    limiter.setThreshold (0.001f);
    limiter.setThreshold (0.5f);
    limiter.processBlock (quiet);
    EXPECT_EQ (quiet.getSample (0, 100), reference.getSample (0, 100));
}
} // namespace tarvex::test
