#include "engine/units/RuntimeDeviceFixture.h"

#include "catalogue/sources/DataModelTransientFollowerModSource.h"
#include "units/dsp/CurveShape.h"
#include "units/sources/SynthTransientFollowerModSource.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tarvex::test
{
namespace
{
struct Transient : RuntimeModSource<DataModelTransientFollowerModSource>
{
    explicit Transient (double rate = 48000.0) : RuntimeUnit (310, rate) { context.reserveAuditionCapacity (blockSize); }

    static constexpr int blockSize = 64;

    SynthTransientFollowerModSource& runtime() { return static_cast<SynthTransientFollowerModSource&> (*unit); }

    // Runs whole blocks of a signal, the same on both channels; returns the last output.
    template <typename Signal>
    float run (int numSamples, Signal&& signal)
    {
        for (int n = 0; n < numSamples; ++n, ++position)
        {
            if (position % blockSize == 0)
            {
                context.startAuditionBlock (blockSize);
                context.triggerAudition = false;
                block();
            }

            context.sampleIndex = position % blockSize;
            const float x = signal (position);
            sample ({ x, x });
        }
        return modulation();
    }

    float silence (int numSamples) { return run (numSamples, [] (int) { return 0.0f; }); }

    float sine (int numSamples, float amplitude)
    {
        const double w = juce::MathConstants<double>::twoPi * 1000.0 / engineRate;
        return run (numSamples, [=] (int n) { return amplitude * (float) std::sin (w * n); });
    }

    int position = 0;
};
} // namespace

TEST (SynthTransientFollowerModSource, ScaleAndCoefficientsFollowAttackGainAndRate)
{
    EXPECT_NEAR (SynthTransientFollowerModSource::outputScale (0.001f, 0.0f), 0.390625 / std::log2 (1000.0), 1e-6);
    EXPECT_NEAR (SynthTransientFollowerModSource::outputScale (0.001f, 0.0f), 0.039197, 1e-6);
    EXPECT_NEAR (SynthTransientFollowerModSource::outputScale (1.0f, 0.0f), 0.018663, 1e-6);
    EXPECT_NEAR (SynthTransientFollowerModSource::outputScale (0.001f, 20.0f), 0.39197, 1e-5);

    Transient transient;
    transient.block();
    EXPECT_NEAR (transient.runtime().getAttackCoefficient(), 0.979389, 1e-6);
    EXPECT_NEAR (transient.runtime().getReleaseCoefficient(), 0.999792, 1e-6);
    EXPECT_FLOAT_EQ (transient.runtime().getReleaseCoefficient(), (float) std::exp (-9.996723259169276 / 48000.0));

    for (const auto& [rate, step] : { std::pair { 44100.0, 128 }, std::pair { 48000.0, 139 }, std::pair { 96000.0, 279 },
                                      std::pair { 44100.5, 128 } })
    {
        Transient t (rate);
        EXPECT_EQ (t.runtime().getDisplayStep(), step) << rate;
    }
}

TEST (SynthTransientFollowerModSource, SilenceSettlesAtTheShapedOffset)
{
    for (const float offset : { 0.0f, 0.3f, -0.4f, 1.0f })
    {
        Transient transient;
        transient.set (transient.document.getOffset(), offset);
        transient.set (transient.document.getResponseShapeType(), 2);
        CurveShape expected;
        expected.setShape (2, 0.5f, false);
        EXPECT_FLOAT_EQ (transient.silence (256), expected.apply (juce::jlimit (0.0f, 1.0f, offset))) << offset;
        EXPECT_EQ (transient.runtime().getFastEnvelope(), -100.0f);
        EXPECT_EQ (transient.runtime().getSlowEnvelope(), -100.0f);
    }

    Transient plain;
    plain.set (plain.document.getOffset(), 0.3f);
    EXPECT_FLOAT_EQ (plain.silence (64), 0.3f);
}

TEST (SynthTransientFollowerModSource, AStepJumpsByTheAttackShareOfItsLevelAndDecaysBack)
{
    Transient transient;
    transient.silence (480);
    auto& runtime = transient.runtime();

    // The first loud sample: the fast envelope jumps to its level S, the slow one moves by the
    // attack coefficient from -100 dB.
    transient.run (1, [] (int) { return 0.5f; });
    const float s = runtime.getFastEnvelope();
    EXPECT_NEAR (s, 20.0f * std::log10 (0.5f), 0.5f);
    const float difference = runtime.getFastEnvelope() - runtime.getSlowEnvelope();
    EXPECT_NEAR (difference, (s + 100.0f) * runtime.getAttackCoefficient(), 1e-3f);
    EXPECT_FLOAT_EQ (transient.modulation(), std::min (1.0f, difference * runtime.getScaleTarget()));
    EXPECT_EQ (transient.modulation(), 1.0f); // 96 dB x 0.039 saturates

    // A steady tone: the envelopes meet again and the output falls back to the offset.
    EXPECT_LT (transient.sine (48000, 0.5f), 0.01f);
    EXPECT_NEAR (runtime.getFastEnvelope(), runtime.getSlowEnvelope(), 0.2f);

    // A longer attack lets the difference grow more slowly and decay later.
    Transient slow;
    slow.set (slow.document.getAttack(), 0.1f);
    slow.silence (480);
    slow.sine (480, 0.5f);
    EXPECT_GT (slow.modulation(), 0.2f);
}

TEST (SynthTransientFollowerModSource, AuditionGetsHalfTheUnfilteredSumWhenThePreFilterIsOff)
{
    Transient transient;
    transient.set (*transient.document.getPreFilterAudition(), true);
    transient.run (Transient::blockSize, [] (int n) { return 0.01f * (float) n; });
    EXPECT_TRUE (transient.context.triggerAudition);

    const auto* audition = transient.context.auditionBuffer.getReadPointer (0);
    for (int n = 0; n < Transient::blockSize; ++n)
        EXPECT_FLOAT_EQ (audition[n], 0.01f * (float) n) << n; // (L + R) / 2
}

TEST (SynthTransientFollowerModSource, PreFilterKeepsTheDetectorFromOtherFrequencies)
{
    // What the detector hears of a steady 1 kHz tone, read from the audition: little through a
    // 50 Hz low-pass or a high-pass at the range end (kept below Nyquist at 32 kHz), all of it
    // through a 1 kHz band-pass or a low-pass at the range end. The output stays finite.
    for (const auto& [type, frequency, passes] : { std::tuple { 2, 50.0f, false }, std::tuple { 1, 1000.0f, true },
                                                   std::tuple { 3, 16000.0f, false }, std::tuple { 2, 16000.0f, true } })
    {
        Transient transient (32000.0);
        transient.set (transient.document.getPreFilterType(), type);
        transient.set (transient.document.getPreFilterFrequency(), frequency);
        transient.set (*transient.document.getPreFilterAudition(), true);
        EXPECT_TRUE (std::isfinite (transient.sine (32000 + Transient::blockSize, 0.5f)));

        const float heard = transient.context.auditionBuffer.getMagnitude (0, 0, Transient::blockSize);
        EXPECT_EQ (heard > 0.3f, passes) << type << " " << frequency << " " << heard;
        EXPECT_LT (heard, 0.6f);
    }
}

TEST (SynthTransientFollowerModSource, HistoryTakesThePeakOfEachIntervalAndWraps)
{
    Transient transient (44100.0);
    auto& history = transient.document.history;

    // Writes at samples 0, 128 and 256; a click at 140 shows at 256 as the peak since 128.
    transient.run (257, [] (int n) { return n == 140 ? 0.5f : 0.0f; });
    EXPECT_EQ (history.writeIndex, 3);
    EXPECT_EQ (history.buffer.getSample (0, 0), 0.0f);
    EXPECT_EQ (history.buffer.getSample (0, 1), 0.0f);
    EXPECT_GT (history.buffer.getSample (0, 2), 0.5f);

    history.writeIndex = 16383;
    transient.silence (128 * 2); // writes at 16383 and 0
    EXPECT_EQ (history.writeIndex, 1);
}

TEST (SynthTransientFollowerModSource, ResetReturnsTheEnvelopesToSilence)
{
    Transient transient;
    transient.sine (480, 0.5f);
    runCommand (*transient.unit, CommandIndex::resetState);
    EXPECT_EQ (transient.runtime().getFastEnvelope(), -100.0f);
    EXPECT_EQ (transient.runtime().getSlowEnvelope(), -100.0f);
    EXPECT_EQ (transient.modulation(), 0.0f);
}
} // namespace tarvex::test
