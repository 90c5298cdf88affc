/*
 * Tests the distortion unit (type 1600) in two ways: through its static curve functions, and
 * through the runtime fixture, where a test sets parameters, calls block() and then feeds samples
 * one at a time. Between them the tests cover the curve shapes, clipping at full scale, the
 * symmetry boost to one half wave, the glide to the dry input or to silence, and the DC filter.
 */
#include "engine/units/RuntimeDeviceFixture.h"

#include "catalogue/distortion/DataModelDistortionDevice.h"
#include "units/distortion/SynthDistortionDevice.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tarvex::test
{
namespace
{
// Uses the fixture's default rate, which the glide test reads back as engineRate.
struct Distortion : RuntimeDevice<DataModelDistortionDevice>
{
    Distortion() : RuntimeDevice (1600) {}

    // Takes the curve index as an int, so names such as DataModelDistortionDevice::tanh pass
    // straight through.
    void setCurve (int curve) { set (device.getCurve(), curve); }
    void setSymmetry (float s) { set (device.getSymmetry().generic, s); }

    // Runs n samples of a steady input and returns the last output.
    Frame settle (Frame in, int n = 4800)
    {
        Frame out;
        // The default of 4800 samples is long enough for the per-sample glides to finish: at a
        // step of about 0.023, the gap left after 4800 steps is far below 1e-6.
        for (int i = 0; i < n; ++i)
            out = sample (in);
        return out;
    }
};
} // namespace

TEST (SynthDistortionDevice, RationalSineHitsTheEndsAndTheMiddle)
{
    EXPECT_NEAR (SynthDistortionDevice::rationalSine (1.0f), 1.0f, 1.0e-7f);
    EXPECT_NEAR (SynthDistortionDevice::rationalSine (-1.0f), -1.0f, 1.0e-7f);
    // 0.70710676 is sqrt(0.5), which is sin(pi/4), so the middle of the half range lands on the
    // sine exactly.
    EXPECT_NEAR (SynthDistortionDevice::rationalSine (0.5f), 0.70710676f, 1.0e-7f);

    // The step of 1/64 is exact in float, so c reaches 1.0 exactly and each point is held to
    // sin(pi c / 2) within 2e-7.
    for (float c = -1.0f; c <= 1.0f; c += 1.0f / 64.0f)
        EXPECT_NEAR (SynthDistortionDevice::rationalSine (c), std::sin (juce::MathConstants<float>::halfPi * c), 2.0e-7f) << c;

    // Through the unit at 0 dB pre gain: full scale stays full scale, and twice full scale clips to it.
    Distortion distortion;
    distortion.block();
    // An input of 2 or 100 gives exactly ±1 within 1e-7, so the default curve saturates instead of
    // folding back.
    for (const float x : { 1.0f, 2.0f, 100.0f })
    {
        const auto out = distortion.sample ({ x, -x });
        EXPECT_NEAR (out.left, 1.0f, 1.0e-7f) << x;
        EXPECT_NEAR (out.right, -1.0f, 1.0e-7f) << x;
    }
}

TEST (SynthDistortionDevice, OtherCurves)
{
    using D = DataModelDistortionDevice;
    // The tanh curve takes three times its argument: 1/3 gives tanh(1), and 0.3 through the unit
    // gives tanh(0.9) below.
    EXPECT_FLOAT_EQ (SynthDistortionDevice::shape (D::tanh, 1.0f / 3.0f), std::tanh (1.0f));
    EXPECT_FLOAT_EQ (SynthDistortionDevice::shape (D::tanh, -1.0f / 3.0f), -std::tanh (1.0f));
    // The quintic at 0.5 is 1 - (1 - 0.5)^5 = 31/32, and at -3 it holds at -1.
    EXPECT_FLOAT_EQ (SynthDistortionDevice::shape (D::quintic, 0.5f), 1.0f - 1.0f / 32.0f);
    EXPECT_FLOAT_EQ (SynthDistortionDevice::shape (D::quintic, -3.0f), -1.0f);
    // The hyperbolic curve at 0.1 is 0.1 / (1/30 + 0.1) = 0.75; at ±1e6 it comes close to ±1 but
    // stays inside.
    EXPECT_FLOAT_EQ (SynthDistortionDevice::shape (D::hyperbolic, 0.1f), 0.75f);
    EXPECT_LT (SynthDistortionDevice::shape (D::hyperbolic, 1.0e6f), 1.0f);
    EXPECT_GT (SynthDistortionDevice::shape (D::hyperbolic, -1.0e6f), -1.0f);
    // An index outside the named curves gives 0.
    EXPECT_EQ (SynthDistortionDevice::shape (4, 0.5f), 0.0f);
    EXPECT_EQ (SynthDistortionDevice::shape (-1, 0.5f), 0.0f);
}

TEST (SynthDistortionDevice, SymmetryBoostsOneHalfWaveByOnePlusFourTimesItsCube)
{
    // The hyperbolic curve y = u / (1/30 + u) for u > 0 lets the drive be read back exactly enough.
    const auto driveOf = [] (float y) { return std::abs (y) / (30.0f * (1.0f - std::abs (y))); };

    // Each sign boosts only its own half wave: +0.5 raises the drive of the positive input, and
    // -0.5 raises that of the negative input.
    for (const float symmetry : { 0.5f, -0.5f })
    {
        SCOPED_TRACE (symmetry);
        Distortion distortion;
        distortion.setCurve (DataModelDistortionDevice::hyperbolic);
        distortion.set (distortion.device.getPreGain().gain, 6.0f);
        distortion.setSymmetry (symmetry);
        distortion.block();

        // A pre gain of 6 dB is about 1.995, so an input of 0.01 gives a plain drive of about
        // 0.01995 and a boosted drive of about 0.0299.
        const float preGain = std::pow (10.0f, 6.0f / 20.0f);
        const auto positive = distortion.settle ({ 0.01f, 0.01f });
        const auto negative = distortion.settle ({ -0.01f, -0.01f });

        const float boosted = 1.5f * preGain * 0.01f; // S = symmetry^3 = +-0.125: 1 + 4 x 0.125
        const float plain = preGain * 0.01f;
        EXPECT_NEAR (driveOf (positive.left), symmetry > 0.0f ? boosted : plain, 1.0e-5f);
        EXPECT_NEAR (driveOf (negative.left), symmetry > 0.0f ? plain : boosted, 1.0e-5f);
        // The boost scales the drive but does not flip its sign.
        EXPECT_LT (negative.left, 0.0f);
    }
}

TEST (SynthDistortionDevice, OffAndDryFadeToTheDryInputAndPostGainSilencesTheWetPath)
{
    for (const int fade : { 0, 1, 2 })
    {
        SCOPED_TRACE (fade);
        Distortion distortion;
        distortion.setCurve (DataModelDistortionDevice::tanh);
        distortion.block();
        const Frame in { 0.3f, -0.2f };
        EXPECT_FLOAT_EQ (distortion.sample (in).left, std::tanh (0.9f));

        // These are three routes to the same glide: off and dry/wet 0 lead to the dry input, and a
        // post gain of -100 dB leads to silence.
        if (fade == 0)
            distortion.set (distortion.device.getOn(), false);
        else if (fade == 1)
            distortion.set (distortion.device.getDryWet().generic, 0.0f);
        else
            distortion.set (distortion.device.getPostGain().gain, -100.0f);

        distortion.block();

        // A glide, not a jump: the first sample moves by the speed-0 step only.
        const float step = 1102.5f / (float) distortion.engineRate;
        // At 48 kHz the step is 0.02297, so the first sample moves from tanh(0.9) = 0.7163 toward
        // 0.3, to about 0.7068.
        const float wet = std::tanh (0.9f);
        const float target = fade == 2 ? 0.0f : in.left;
        EXPECT_NEAR (distortion.sample (in).left, wet + (target - wet) * step, 1.0e-6f);

        const auto out = distortion.settle (in);
        EXPECT_NEAR (out.left, target, 1.0e-6f);
        EXPECT_NEAR (out.right, fade == 2 ? 0.0f : in.right, 1.0e-6f);
    }
}

TEST (SynthDistortionDevice, DcFilterRemovesTheOffsetOfTheCurve)
{
    Distortion distortion;
    distortion.setCurve (DataModelDistortionDevice::tanh);
    // The DC filter is switched on before any sample, so the settle below starts it from its first
    // sample.
    distortion.set (distortion.device.getDcFilter(), true);
    distortion.block();

    // A 10 Hz one-pole: a steady input has left the output after a second (but for the rounding
    // the single-precision state keeps).
    EXPECT_NEAR (distortion.settle ({ 0.2f, 0.2f }, 48000).left, 0.0f, 1.0e-4f);

    // With the filter switched back off, the very next sample is the plain curve value tanh(3 x
    // 0.2). There is no glide, and no leftover filter state shows in it.
    distortion.set (distortion.device.getDcFilter(), false);
    EXPECT_FLOAT_EQ (distortion.sample ({ 0.2f, 0.2f }).left, std::tanh (0.6f));
    EXPECT_EQ (distortion.input (0), Frame {});
}
} // namespace tarvex::test
