/*
 * Tests the change analyzer, which outputs a smoothed measure of how fast its input moves. The
 * Change fixture zeroes the input parameter, and ramp feeds a moving value through the input's
 * modulation sum one sample at a time, as routed modulation would. The tests cover scaling and
 * clipping in each polarity, the smoothing coefficient at odd rates, resets that take a new input
 * without a jump, and history that is written only for the displayed voice.
 */
#include "engine/units/RuntimeModSourceFixture.h"

#include "catalogue/sources/DataModelChangeAnalyzerModSource.h"
#include "units/sources/SynthChangeAnalyzerModSource.h"

#include <gtest/gtest.h>

namespace tarvex::test
{
namespace
{
struct Change : RuntimeControlSource<DataModelChangeAnalyzerModSource, SynthChangeAnalyzerModSource>
{
    // Type id 400; the block applies the input and polarity settings.
    explicit Change (bool bipolar, double rate = 48000.0) : RuntimeControlSource (400, rate)
    {
        set (source.getInput().generic, 0.0f);
        set (source.getBipolar(), bipolar);
        block();
    }

    // n samples of an input moving by perSecond from where it is, as routed modulation would.
    float ramp (int n, float perSecond)
    {
        float out = 0.0f;

        for (int i = 0; i < n; ++i)
        {
            // Each sample adds the per-second rate divided by the sample rate: at 1 per second and
            // 48 kHz, that is 1/48000.
            position += perSecond / (float) engineRate;
            runtime.input.modulationSum += position;
            out = sample();
        }

        return out;
    }

    float position = 0.0f;
};
} // namespace

TEST (SynthChangeAnalyzerModSource, MeasuresTheRateOfChangeOfItsInput)
{
    struct Case
    {
        bool bipolar;
        float perSecond;
        float expected;
    };

    // Unipolar reads half the rise per second and nothing of a fall; bipolar a quarter either way.
    for (const auto& c : { Case { false, 1.0f, 0.5f }, Case { true, 1.0f, 0.25f }, Case { false, -1.0f, 0.0f },
                           Case { true, -1.0f, -0.25f }, Case { false, 0.0f, 0.0f }, Case { true, 0.0f, 0.0f },
                           Case { false, 4.0f, 1.0f }, Case { true, -3.0f, -0.5f } })
    {
        // Unipolar output is half the rate and bipolar a quarter, each clipped: 4 per second would
        // give 2 but reads 1, and −3 per second would give −0.75 but reads −0.5.
        Change change (c.bipolar);
        // Falling ramps start at 1 so the input stays positive: −3 per second over 10000 samples
        // at 48 kHz ends at 0.375.
        change.position = c.perSecond < 0.0f ? 1.0f : 0.0f;
        EXPECT_NEAR (change.ramp (10000, c.perSecond), c.expected, 1.0e-3f) << c.bipolar << " " << c.perSecond;
    }
}

TEST (SynthChangeAnalyzerModSource, SmoothingSetsHowFastItFollows)
{
    for (const double rate : { 48000.0, 44100.5 })
    {
        Change change (false, rate);
        change.set (change.source.getSmoothing(), 0.1f);
        change.block();
        // At smoothing 0.1 the coefficient is 31.9725 divided by the rate, about 6.66e-4 at 48
        // kHz; the fractional rate 44100.5 checks that it is not rounded.
        EXPECT_FLOAT_EQ (change.runtime.getCoefficient(), (float) (0.9 * 11.025 / rate + 22.05 / rate));
    }

    // More smoothing settles later.
    Change quick (false), slow (false);
    quick.set (quick.source.getSmoothing(), 0.0f);
    slow.set (slow.source.getSmoothing(), 1.0f);
    quick.block();
    slow.block();
    // After 1500 samples of a 1 per second ramp, the less smoothed analyzer is closer to its
    // settled reading of 0.5.
    EXPECT_GT (quick.ramp (1500, 1.0f), slow.ramp (1500, 1.0f));
}

TEST (SynthChangeAnalyzerModSource, AResetTakesTheInputWithoutAJump)
{
    Change change (false);
    change.ramp (100, 0.0f);
    change.set (change.source.getInput().generic, 1.0f);
    // The reset takes the new input of 1 as its previous value, so the step from 0 to 1 registers
    // no change.
    change.note (CommandIndex::resetState);
    EXPECT_EQ (change.sample(), 0.0f);

    change.set (change.source.getInput().generic, 0.0f); // without a reset the step registers
    change.set (change.source.getBipolar(), true);
    change.block();
    // The step back from 1 to 0 registers as a fall, which only bipolar mode can show as negative.
    EXPECT_LT (change.sample(), 0.0f);
}

TEST (SynthChangeAnalyzerModSource, HistoryAdvancesEveryDisplayStepOnlyInTheDisplayedVoice)
{
    Change change (true);
    // At 48 kHz a history entry is written every 139 samples.
    EXPECT_EQ (change.runtime.getDisplayStep(), 139);

    // Outside the displayed voice, 1000 samples write no history.
    change.run (1000);
    EXPECT_EQ (change.source.history.writeIndex, 0);

    change.voice.isDisplayedVoice = true;
    change.run (139 * 3);
    EXPECT_EQ (change.source.history.writeIndex, 3);
    // A bipolar output of 0 for a still input is stored as 0.5, the middle of the display.
    EXPECT_EQ (change.source.history.buffer.getSample (0, 2), 0.5f); // still input, shown centred
    EXPECT_FALSE (change.source.history.buffer.hasBeenCleared());
}
} // namespace tarvex::test
