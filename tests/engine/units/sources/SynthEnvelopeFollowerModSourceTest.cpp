/*
 * Tests the runtime envelope follower mod source by driving it through the Follower fixture, which
 * changes settings on the data-model document with set, starts a block with block() and then feeds
 * one stereo frame per sample. After each frame the test reads modulation() and, through
 * runtime(), internal state such as the level in dB and the filter and time coefficients. Settings
 * take effect at the next block, so every run call begins with one. The tests cover the dB window
 * and response curve, the linear mode, hold and release times, the pre-filter and audition,
 * display history, reset, and the batched process command, which must match single processing bit
 * for bit.
 */
#include "engine/units/RuntimeDeviceFixture.h"

#include "catalogue/sources/DataModelEnvelopeFollowerModSource.h"
#include "runtime/ClampedProcessCommands.h"
#include "units/dsp/CurveShape.h"
#include "units/dsp/FastPowLog.h"
#include "units/sources/SynthEnvelopeFollowerModSource.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

namespace tarvex::test
{
namespace
{
struct Follower : RuntimeModSource<DataModelEnvelopeFollowerModSource>
{
    Follower() : RuntimeUnit (300)
    {
        // Audition space for one block is reserved up front, because run starts an audition block
        // of blockSize samples at every block boundary.
        context.reserveAuditionCapacity (blockSize);
    }

    // Every block boundary in run calls block(), and sampleIndex counts 0..63 within the block.
    static constexpr int blockSize = 64;

    // The unit is viewed as its concrete type so tests can read internal state that the plain
    // modulation output does not show.
    SynthEnvelopeFollowerModSource& runtime() { return static_cast<SynthEnvelopeFollowerModSource&> (*unit); }

    // The settings the mode documents use: a dB window of -48..0 dB with the analytic detector.
    void useDecibelWindow()
    {
        set (document.getDecibelMode(), true);
        set (document.getHighQuality(), true);
        // With -48..0 dB, a level L maps to (L + 48) / 48, so -24 dB gives 0.5 and anything at or
        // below -48 dB gives 0.
        set (document.getRangeFrom(), -48.0f);
        set (document.getRangeTo(), 0.0f);
    }

    // Runs whole blocks of a signal, the same on both channels; returns the outputs.
    template <typename Signal>
    std::vector<float> run (int numSamples, Signal&& signal)
    {
        std::vector<float> outputs;
        for (int n = 0; n < numSamples; ++n)
        {
            // n restarts at 0 on each call, so every call, even run (1), opens with a block;
            // settings changed between calls therefore apply from the next sample.
            if (n % blockSize == 0)
            {
                context.startAuditionBlock (blockSize);
                // The flag is cleared before block() so that a test afterwards sees only whether
                // this block's processing raised it.
                context.triggerAudition = false;
                block();
            }

            // Audition writes land at this position in the audition buffer.
            context.sampleIndex = n % blockSize;
            const float x = signal (n);
            sample ({ x, x });
            // outputs[n] is the output after sample n has been processed.
            outputs.push_back (modulation());
        }
        return outputs;
    }

    std::vector<float> sine (int numSamples, float amplitude, double frequency = 1000.0)
    {
        // Phase step per sample in radians; 1 kHz at 48 kHz is about 0.1309.
        const double w = juce::MathConstants<double>::twoPi * frequency / engineRate;
        return run (numSamples, [=] (int n) { return amplitude * (float) std::sin (w * n); });
    }
};

float lastMaximum (const std::vector<float>& values, size_t count)
{
    // Precondition: count is no larger than values.size(), or the start iterator falls before
    // begin.
    return *std::max_element (values.end() - (std::ptrdiff_t) count, values.end());
}

float lastMinimum (const std::vector<float>& values, size_t count)
{
    return *std::min_element (values.end() - (std::ptrdiff_t) count, values.end());
}
} // namespace

TEST (SynthEnvelopeFollowerModSource, DecibelWindowMapsFullScaleToOneAndMinus24ToAHalf)
{
    struct Case { float amplitudeDb, expected; };

    // 0 dB maps to the top of the window, -24 dB to (-24 + 48) / 48 = 0.5, and -60 dB lies below
    // the window and is held at 0.
    for (const auto& c : { Case { 0.0f, 1.0f }, Case { -24.0f, 0.5f }, Case { -60.0f, 0.0f } })
    {
        SCOPED_TRACE (c.amplitudeDb);
        Follower follower;
        follower.useDecibelWindow();
        // dB are converted to amplitude as 10^(dB/20), so -24 dB is about 0.063; one second is run
        // so that only the settled last tenth is checked.
        const auto out = follower.sine (48000, std::pow (10.0f, c.amplitudeDb / 20.0f));

        // The analytic detector leaves hardly any ripple on a steady sine.
        EXPECT_NEAR (lastMinimum (out, 4800), c.expected, 0.01f);
        // Bounding both the minimum and the maximum of the last 4800 outputs limits the ripple to
        // within 0.01 of the target.
        EXPECT_NEAR (lastMaximum (out, 4800), c.expected, 0.01f);
    }
}

TEST (SynthEnvelopeFollowerModSource, AnEmptyOrReversedWindow)
{
    Follower follower;
    follower.useDecibelWindow();
    // From equal to to leaves an empty window; every output must be exactly 0, even at full scale.
    follower.set (follower.document.getRangeFrom(), -20.0f);
    follower.set (follower.document.getRangeTo(), -20.0f);
    for (const float out : follower.sine (4800, 1.0f))
        ASSERT_EQ (out, 0.0f);

    // From above to below: loud maps to 0, quiet to 1.
    follower.set (follower.document.getRangeFrom(), 0.0f);
    // Reversed, a level L maps to (L - 0) / (-48 - 0), so -36 dB gives 36 / 48 = 0.75 and 0 dB
    // gives 0.
    follower.set (follower.document.getRangeTo(), -48.0f);
    // The same follower carries on from the previous run, so its state persists across the calls
    // and the last 100 outputs are checked.
    EXPECT_NEAR (lastMaximum (follower.sine (24000, 1.0f), 100), 0.0f, 0.01f);
    EXPECT_NEAR (lastMinimum (follower.sine (48000, std::pow (10.0f, -36.0f / 20.0f)), 100), 0.75f, 0.01f);
}

TEST (SynthEnvelopeFollowerModSource, TheResponseCurveBendsTheWindowPosition)
{
    struct Case { int type; float amount; };

    // Each of the six curve types is paired with an amount that bends it visibly at the position
    // reached here.
    for (const auto& c : { Case { 0, 0.2f }, Case { 1, 0.7f }, Case { 2, 0.4f }, Case { 3, 0.9f }, Case { 4, 0.3f }, Case { 5, 0.6f } })
    {
        SCOPED_TRACE (testing::Message() << "type " << c.type << " amount " << c.amount);
        Follower follower;
        follower.useDecibelWindow();
        follower.set (follower.document.getResponseShapeType(), c.type);
        follower.set (follower.document.getResponseShape(), c.amount);
        // A -18 dB sine settles near (-18 + 48) / 48 = 0.625, above the 0.5 the next assertion
        // requires.
        follower.sine (4800, std::pow (10.0f, -18.0f / 20.0f));

        CurveShape expected;
        expected.setShape (c.type, c.amount, false);
        // The position is taken from the follower's own level, so the check covers only the curve
        // mapping and not how closely the detector settled.
        const float position = (follower.runtime().getLevel() + 48.0f) / 48.0f;
        ASSERT_GT (position, 0.5f);
        EXPECT_NEAR (follower.modulation(), expected.apply (position), 1.0e-6f);
        // If the curve were nearly straight at this position, the previous check would pass even
        // with no curve applied.
        EXPECT_GT (std::abs (expected.apply (position) - position), 0.01f) << "the shape is not a straight line here";
    }
}

TEST (SynthEnvelopeFollowerModSource, ARestingLevelFollowsNewSettingsAtOnce)
{
    Follower follower;
    follower.useDecibelWindow();
    // The non-analytic detector is used here because the level must come fully to rest for the
    // exact equality below.
    follower.set (follower.document.getHighQuality(), false);
    const auto steady = [] (int) { return 0.25f; };
    follower.run (4800, steady);

    const float level = follower.runtime().getLevel();
    // One more sample that leaves the level unchanged shows it is resting, so the later outputs
    // can only change because of the settings.
    follower.run (1, steady);
    ASSERT_EQ (follower.runtime().getLevel(), level) << "the level must rest for this test";
    EXPECT_NEAR (follower.modulation(), (level + 48.0f) / 48.0f, 1.0e-6f);

    // Narrowing the window to -24..0 dB must change the very next output to (level + 24) / 24,
    // with no glide.
    follower.set (follower.document.getRangeFrom(), -24.0f);
    follower.run (1, steady);
    EXPECT_NEAR (follower.modulation(), (level + 24.0f) / 24.0f, 1.0e-6f);

    follower.set (follower.document.getResponseShapeType(), 4);
    follower.set (follower.document.getResponseShape(), 0.3f);
    follower.run (1, steady);
    CurveShape shape;
    shape.setShape (4, 0.3f, false);
    EXPECT_NEAR (follower.modulation(), shape.apply ((level + 24.0f) / 24.0f), 1.0e-6f);

    // With dB mode off the level keeps its dB value, and the output becomes the curve of the
    // linear amplitude 10^(level/20).
    follower.set (follower.document.getDecibelMode(), false);
    follower.run (1, steady);
    EXPECT_EQ (follower.runtime().getLevel(), level);
    EXPECT_NEAR (follower.modulation(), shape.apply (std::pow (10.0f, level / 20.0f)), 1.0e-6f);
}

TEST (SynthEnvelopeFollowerModSource, LinearModeAppliesGainAndOffsetToTheSum)
{
    // A steady level on both channels: the detector sees twice it, the linear gain halves that.
    struct Case { float gainDb, offset, input, expected; };

    // Worked: 6 dB with input 0.25 sums to 0.5 and halves to 0.25, and a gain of 10^(6/20) ≈ 1.995
    // gives 0.49882; 6 dB at 1.0 stays at 1, an offset of 0.25 lifts silence to 0.25, and an
    // offset of -1 cannot take 0.5 below 0.
    for (const auto& c : { Case { 0.0f, 0.0f, 0.5f, 0.5f }, Case { 0.0f, 0.0f, 1.0f, 1.0f }, Case { 6.0f, 0.0f, 1.0f, 1.0f },
                           Case { 6.0f, 0.0f, 0.25f, 0.49882f }, Case { 0.0f, -0.25f, 0.5f, 0.25f }, Case { 0.0f, 0.25f, 0.0f, 0.25f },
                           Case { 0.0f, -1.0f, 0.5f, 0.0f } })
    {
        SCOPED_TRACE (testing::Message() << c.gainDb << " dB, offset " << c.offset << ", input " << c.input);
        Follower follower;
        follower.set (follower.document.getHighQuality(), false);
        follower.set (follower.document.getGain(), c.gainDb);
        follower.set (follower.document.getOffset(), c.offset);
        // 24000 samples let the follower settle, so only the final output is compared.
        const auto out = follower.run (24000, [&] (int) { return c.input; });
        EXPECT_NEAR (out.back(), c.expected, 1.0e-4f);
    }
}

// Without times the level is the input's level at once: up to full scale its decibels, above it
// full scale.
TEST (SynthEnvelopeFollowerModSource, LinearModeLevelIsTheDecibelsOfTheInputUpToFullScale)
{
    Follower follower;
    follower.set (follower.document.getHighQuality(), false);
    // With zero attack and release the level jumps straight to each new input, so one sample per
    // input is enough.
    follower.set (follower.document.getAttack(), 0.0f);
    follower.set (follower.document.getRelease(), 0.0f);

    // Both channels carry the input; the detector sees their sum, the linear gain halves it.
    for (const float input : { 1.0e-6f, 0.25f, 0.995f, 0.99999994f, 1.0f, 1.0000001f, 4.0f, 0.5f })
    {
        follower.run (1, [&] (int) { return input; });
        // The inputs lie just under, at and just over full scale, so the cap at 1.0 is checked by
        // exact equality on both sides; the final 0.5 after 4.0 shows that the level falls back at
        // once.
        EXPECT_EQ (follower.runtime().getLevel(), fastPowLog::gainToDecibels (std::min (input, 1.0f), -100.0f)) << input;
    }
}

// The output is reused while the level rests (held at full scale, or settled in silence); every
// output must still be the shape of the current level.
TEST (SynthEnvelopeFollowerModSource, EveryOutputIsTheShapeOfTheCurrentLevel)
{
    struct Case { bool decibelMode; float gainDb, attack, release; };

    // The cases mix instant and short times in dB mode with a linear mode, and a 48 dB gain in the
    // linear mode keeps the level at full scale for long stretches.
    for (const auto& c : { Case { true, 0.0f, 0.0f, 0.0f }, Case { true, 0.0f, 0.0001f, 0.015f }, Case { false, 48.0f, 0.0f, 0.075f },
                           Case { false, 0.0f, 0.001f, 0.01f } })
    {
        SCOPED_TRACE (testing::Message() << "dB mode " << c.decibelMode << ", gain " << c.gainDb << " dB");
        Follower follower;
        follower.useDecibelWindow();
        follower.set (follower.document.getDecibelMode(), c.decibelMode);
        follower.set (follower.document.getGain(), c.gainDb);
        follower.set (follower.document.getAttack(), c.attack);
        follower.set (follower.document.getRelease(), c.release);
        follower.set (follower.document.getResponseShapeType(), 0);
        follower.set (follower.document.getResponseShape(), 0.49f);

        CurveShape shape;
        shape.setShape (0, 0.49f, false);
        // Both mappings are recomputed here: the linear mode gives 0 at or below -100 dB, and dB
        // mode clamps the window position to 0..1.
        const auto expectedOutput = [&] (float level)
        {
            if (! c.decibelMode)
                return shape.apply (level > -100.0f ? fastPowLog::powerOfTen (level / 20.0f) : 0.0f);

            return shape.apply (juce::jlimit (0.0f, 1.0f, (level + 48.0f) / 48.0f));
        };

        // A sine whose amplitude sweeps from silence to 12 dB over full scale and back, with
        // stretches of silence and of clipping.
        const auto sweep = [] (int n)
        {
            // The amplitude sweeps -90 + 122.4 · |sin| dB; its peak of 32.4 dB is cut to 12 dB for
            // a stretch, and from -80 dB down the signal is exact silence.
            const float decibels = std::min (12.0f, -90.0f + 122.4f * std::abs (std::sin ((float) n * 0.0004f)));
            return decibels <= -80.0f ? 0.0f : std::pow (10.0f, decibels / 20.0f) * std::sin ((float) n * 0.05f);
        };

        // The level after sample n is read as sample n + 1 begins.
        std::vector<float> levels;
        const auto out = follower.run (24000, [&] (int n)
        {
            // The lambda runs just before sample n is fed, so levels[n] is the level before sample
            // n and levels[n + 1] is the level after it.
            levels.push_back (follower.runtime().getLevel());
            return sweep (n);
        });
        // This last push supplies the level after the final sample, so levels has one more entry
        // than out.
        levels.push_back (follower.runtime().getLevel());

        int repeats = 0;
        for (size_t n = 0; n < out.size(); ++n)
        {
            // Comparing the bit patterns requires the same float, not just a nearly equal one,
            // even where the output is reused.
            ASSERT_EQ (std::bit_cast<std::uint32_t> (out[n]), std::bit_cast<std::uint32_t> (expectedOutput (levels[n + 1]))) << n;
            // Equal neighbours count the samples where the output rested, which is the case this
            // test exists to cover.
            repeats += n > 0 && out[n] == out[n - 1] ? 1 : 0;
        }

        EXPECT_GT (repeats, 1000) << "the sweep must rest the output for this test";
    }
}

TEST (SynthEnvelopeFollowerModSource, HoldKeepsThePeakForItsLengthInSamples)
{
    Follower follower;
    follower.useDecibelWindow();
    follower.set (follower.document.getHighQuality(), false);
    follower.set (follower.document.getAttack(), 0.0f);
    // A hold of 0.1 s is 4800 samples at 48 kHz.
    follower.set (follower.document.getHold(), 0.1f);
    // A single sample of 0.5 followed by silence, so only the hold keeps the level up.
    const auto out = follower.run (6000, [] (int n) { return n == 0 ? 0.5f : 0.0f; });

    EXPECT_EQ (follower.runtime().getHoldLength(), 4800);
    // 20 · log10 (0.5) ≈ -6.02 dB, which maps to about (48 - 6.02) / 48 ≈ 0.875.
    EXPECT_NEAR (out[0], (20.0f * std::log10 (0.5f) + 48.0f) / 48.0f, 1.0e-6f) << "a time of 0 steps at once";

    // Samples 1 through 4800 must keep exactly the peak; the release is allowed to start only at
    // sample 4801.
    for (size_t n = 1; n <= 4800; ++n)
        ASSERT_EQ (out[n], out[0]) << n;

    EXPECT_LT (out[4801], out[0]);
}

TEST (SynthEnvelopeFollowerModSource, TimesBecomeOnePoleCoefficientsWithZeroForNoTime)
{
    // Zero and negative times both give a coefficient of 0, which the level treats as no
    // smoothing.
    EXPECT_EQ (SynthEnvelopeFollowerModSource::timeCoefficient (0.0f, 48000.0), 0.0f);
    EXPECT_EQ (SynthEnvelopeFollowerModSource::timeCoefficient (-1.0f, 48000.0), 0.0f);
    // The coefficient is exp(-k / (time · rate)) with the constant k used here; 0.1 s at 48 kHz
    // puts 4800 samples under the exponent.
    EXPECT_FLOAT_EQ (SynthEnvelopeFollowerModSource::timeCoefficient (0.1f, 48000.0), (float) std::exp (-0.9996723408132061 / 4800.0));

    Follower follower;
    follower.set (follower.document.getAttack(), 0.0f);
    follower.set (follower.document.getRelease(), 0.01f);
    // Coefficients are computed in block(), so the changed times are read only here.
    follower.block();
    EXPECT_EQ (follower.runtime().getAttackCoefficient(), 0.0f);

    // Released for t x rate samples, the level has gone about 63 % of the way (in dB).
    follower.set (follower.document.getHighQuality(), false);
    follower.run (100, [] (int) { return 0.5f; }); // 0 dB in dB of the linear mode
    const float start = follower.runtime().getLevel();
    // 480 samples is 0.01 s at 48 kHz, the release time set above.
    follower.run (480, [] (int) { return 0.0f; });
    // The fall from the start level is measured as a fraction of the dB distance down to -100, and
    // should be 1 - exp(-k), about 0.632.
    EXPECT_NEAR ((start - follower.runtime().getLevel()) / (start + 100.0f), 1.0f - std::exp (-0.9996723408132061f), 1.0e-3f);
}

TEST (SynthEnvelopeFollowerModSource, PreFilterNarrowsTheDetectorAndStartsAtItsFrequency)
{
    Follower follower;
    follower.useDecibelWindow();
    // The frequency is set while the filter type is still off, so a 5 kHz full-scale sine must
    // still read as full scale.
    follower.set (follower.document.getPreFilterFrequency(), 200.0f);
    EXPECT_NEAR (lastMinimum (follower.sine (24000, 1.0f, 5000.0), 100), 1.0f, 0.01f);

    // Off, the frequency followed without lag: switched on it starts at 200 Hz exactly.
    follower.set (follower.document.getPreFilterType(), 2);
    // A single sample is enough for the block that applies the new filter type.
    follower.sine (1, 1.0f);
    EXPECT_EQ (follower.runtime().getPreFilter().cutoff, 200.0f);
    EXPECT_EQ (follower.runtime().getPreFilter().type, StateVariableFilter::lowPass);
    EXPECT_EQ (lastMaximum (follower.sine (24000, 1.0f, 5000.0), 100), 0.0f) << "24 dB per octave, four octaves away";

    // On, it glides at speed 2.
    follower.set (follower.document.getPreFilterFrequency(), 1000.0f);
    follower.sine (1, 1.0f);
    // One sample into the glide, the cutoff has moved 800 · 100 / 48000 ≈ 1.67 Hz toward 1000 Hz.
    EXPECT_FLOAT_EQ (follower.runtime().getPreFilter().cutoff, 200.0f + 800.0f * 100.0f / 48000.0f);

    // Type 0 comes after type 3 and expects high-pass, so switching the filter off leaves its type
    // as the last one set.
    for (const auto& [type, expected] : { std::pair { 1, (int) StateVariableFilter::normalisedBandPass },
                                          std::pair { 3, (int) StateVariableFilter::highPass },
                                          std::pair { 0, (int) StateVariableFilter::highPass } })
    {
        follower.set (follower.document.getPreFilterType(), type);
        // A block on its own, with no samples, is enough to update the type.
        follower.block();
        EXPECT_EQ (follower.runtime().getPreFilter().type, expected) << type;
    }
}

TEST (SynthEnvelopeFollowerModSource, AuditionWritesHalfTheFilteredSumAtTheSamplePosition)
{
    Follower follower;
    follower.set (*follower.document.getPreFilterAudition(), true);
    // Both channels carry 0.1 · n, so half their sum is 0.1 · n again, and that value is expected
    // at each sample's position.
    follower.run (10, [] (int n) { return 0.1f * (float) n; });

    // Processing raised the flag after run cleared it at the block start.
    EXPECT_TRUE (follower.context.triggerAudition);
    const auto* audition = follower.context.auditionBuffer.getReadPointer (0);
    for (int n = 0; n < 10; ++n)
        EXPECT_FLOAT_EQ (audition[n], 0.1f * (float) n) << n;
    EXPECT_FALSE (follower.context.auditionBuffer.hasBeenCleared());

    follower.set (*follower.document.getPreFilterAudition(), false);
    // A whole fresh block with audition off must leave the flag down and the buffer silent.
    follower.run (Follower::blockSize, [] (int) { return 1.0f; });
    EXPECT_FALSE (follower.context.triggerAudition);
    EXPECT_EQ (follower.context.auditionBuffer.getMagnitude (0, Follower::blockSize), 0.0f);
}

// Auditioning takes the follower down its filtered path even with the filter off: for every
// detector and mode it must follow exactly as the plain path does.
TEST (SynthEnvelopeFollowerModSource, AuditioningLeavesTheOutputUnchanged)
{
    for (const bool highQuality : { false, true })
    {
        for (const bool decibelMode : { false, true })
        {
            SCOPED_TRACE (testing::Message() << "hq " << highQuality << ", dB mode " << decibelMode);
            // Each render builds a fresh follower, so the two outputs differ only in whether
            // audition is on.
            const auto render = [&] (bool auditioning)
            {
                Follower follower;
                follower.set (follower.document.getHighQuality(), highQuality);
                follower.set (follower.document.getDecibelMode(), decibelMode);
                follower.set (follower.document.getAttack(), 0.001f);
                follower.set (follower.document.getRelease(), 0.02f);
                follower.set (follower.document.getResponseShape(), 0.3f);
                follower.set (*follower.document.getPreFilterAudition(), auditioning);
                // An amplitude-modulated sine, so the level rises and falls through attack and
                // release many times.
                return follower.run (4800, [] (int n) { return 0.7f * std::sin ((float) n * 0.03f) * std::sin ((float) n * 0.001f); });
            };

            const auto plain = render (false);
            const auto auditioned = render (true);
            for (size_t n = 0; n < plain.size(); ++n)
                ASSERT_EQ (std::bit_cast<std::uint32_t> (auditioned[n]), std::bit_cast<std::uint32_t> (plain[n])) << n;
        }
    }
}

TEST (SynthEnvelopeFollowerModSource, DisplayHistoryAdvancesEvery128SamplesAt44k1)
{
    Follower follower;
    EXPECT_EQ (follower.runtime().getDisplayStep(), 139); // round (48000 x 128 / 44100)

    // 418 samples give history writes at samples 0, 139, 278 and 417, which leaves writeIndex at
    // 4.
    const auto out = follower.sine (3 * 139 + 1, 0.5f);
    EXPECT_EQ (follower.document.history.writeIndex, 4);
    const auto* history = follower.document.history.buffer.getReadPointer (0);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ (history[k], out[(size_t) (k * 139)]) << k;

    // The last slot wraps to the first.
    follower.document.history.writeIndex = SourceDisplayHistory::size - 1;
    // The two writes fall in the last slot and then slot 0, which leaves the index at 1.
    follower.sine (2 * 139, 0.5f);
    EXPECT_EQ (follower.document.history.writeIndex, 1);

    // publish copies the current output into the document's outputValue.
    follower.publish();
    EXPECT_EQ (follower.document.outputValue, follower.modulation());
}

TEST (SynthEnvelopeFollowerModSource, ResetReturnsToRestUntilTheNextBlock)
{
    Follower follower;
    follower.useDecibelWindow();
    // A full-scale sine in the 0 dB window drives the output close to 1.
    follower.sine (4800, 1.0f);
    ASSERT_GT (follower.modulation(), 0.9f);

    // Reset returns the level to restingLevel and zeroes the output and both coefficients at once.
    runCommand (*follower.unit, CommandIndex::resetState);
    EXPECT_EQ (follower.runtime().getLevel(), SynthEnvelopeFollowerModSource::restingLevel);
    EXPECT_EQ (follower.modulation(), 0.0f);
    EXPECT_EQ (follower.runtime().getAttackCoefficient(), 0.0f);
    EXPECT_EQ (follower.runtime().getReleaseCoefficient(), 0.0f);

    // The next block recomputes the coefficients from the settings; the default release gives one
    // above 0.99.
    follower.block();
    EXPECT_GT (follower.runtime().getReleaseCoefficient(), 0.99f);
}

// A run of followers processed as one command must give, sample for sample and bit for bit, what
// each follower's own process gives: runs that all take one path, for each path, and a run that
// mixes every path.
TEST (SynthEnvelopeFollowerModSource, ARunProcessedAsOneCommandMatchesEachProcessOnItsOwn)
{
    // As many followers as one record can hold, so the widest batched command is checked.
    constexpr int numFollowers = ProcessEachRecord::maxUnits;

    // -1 gives each follower its own path, i, while 0..7 give every follower the same one; bit 4
    // selects the low-pass pre-filter, bit 2 the analytic detector and bit 1 dB mode.
    for (const int sharedPath : { -1, 0, 1, 2, 3, 4, 5, 6, 7 })
    {
        SCOPED_TRACE (sharedPath);
        // Each follower in single has a twin in batched with the same settings, so their outputs
        // can be compared one to one.
        std::array<Follower, numFollowers> single, batched;
        ProcessEachRecord record;
        record.numUnits = numFollowers;

        for (int i = 0; i < numFollowers; ++i)
        {
            // Pre-filter, detector and dB mode by the bits of the path, with a hold and a bent curve.
            const int path = sharedPath >= 0 ? sharedPath : i;

            for (auto* follower : { &single[(size_t) i], &batched[(size_t) i] })
            {
                follower->set (follower->document.getPreFilterType(), (path & 4) != 0 ? 2 : 0);
                follower->set (follower->document.getPreFilterFrequency(), 800.0f);
                follower->set (follower->document.getHighQuality(), (path & 2) != 0);
                follower->set (follower->document.getDecibelMode(), (path & 1) != 0);
                follower->set (follower->document.getRangeFrom(), -60.0f);
                follower->set (follower->document.getHold(), 0.002f);
                // A different curve amount for each follower, so any mix-up between units shows in
                // the outputs.
                follower->set (follower->document.getResponseShape(), 0.2f + 0.05f * (float) i);
                follower->block();
            }
            // The record holds raw unit pointers, so the batched followers must outlive every use
            // of it.
            record.units[(size_t) i] = batched[(size_t) i].unit.get();
        }

        // The command table is indexed by the number of units minus one.
        const auto processEach = batched[0].runtime().clampedProcessCommands->processEach[numFollowers - 1];

        for (int n = 0; n < 2400; ++n)
        {
            for (size_t i = 0; i < numFollowers; ++i)
            {
                // Bursts of a different tone and level for each follower.
                const float x = ((n / 700 + (int) i) % 3 == 0 ? 0.0f : 0.9f) * (float) std::sin (0.01 * (double) (n * (int) (i + 1)));
                single[i].sample ({ x, 0.5f * x });
                // The batched followers are only fed, at position 0, and are processed all
                // together by the command below.
                batched[i].feed (0, { x, 0.5f * x });
            }

            processEach (&record, nullptr);

            for (size_t i = 0; i < numFollowers; ++i)
                ASSERT_EQ (std::bit_cast<std::uint32_t> (batched[i].modulation()), std::bit_cast<std::uint32_t> (single[i].modulation()))
                    << "follower " << i << ", sample " << n;
        }
    }
}
} // namespace tarvex::test
