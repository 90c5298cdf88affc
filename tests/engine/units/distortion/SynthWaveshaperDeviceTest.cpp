#include "engine/units/RuntimeDeviceFixture.h"

#include "catalogue/distortion/DataModelWaveshaperDevice.h"
#include "units/distortion/SynthWaveshaperDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

namespace tarvex::test
{
namespace
{
struct Waveshaper : RuntimeDevice<DataModelWaveshaperDevice>
{
    Waveshaper() : RuntimeDevice (1700) {}

    void setCurve (std::initializer_list<UserCurvePoint> points)
    {
        UserCurveData curve;
        curve.points.clearQuick();
        for (const auto& p : points)
            curve.points.add (p);

        device.getCurve().setPoints (curve);
        device.getCurve().commitValueChanges();
    }

    Frame settle (Frame in, int n)
    {
        Frame out;
        for (int i = 0; i < n; ++i)
            out = sample (in);
        return out;
    }

    const float k = context.dcBlockerCoefficient;
};
} // namespace

TEST (SynthWaveshaperDevice, TheDefaultLineTakesAwayTheInputsTenHertzLowPass)
{
    Waveshaper shaper;
    shaper.block();
    EXPECT_NEAR (shaper.k, 0.998692f, 1.0e-6f);

    // The estimate starts at shape(0) = 0, so the first output is k x the input.
    const auto first = shaper.sample ({ 0.5f, -0.25f });
    EXPECT_FLOAT_EQ (first.left, 0.5f * shaper.k);
    EXPECT_FLOAT_EQ (first.right, -0.25f * shaper.k);

    // Then a one-pole high-pass: a step decays by k per sample, down to nothing after a second.
    const auto second = shaper.sample ({ 0.5f, -0.25f });
    EXPECT_NEAR (second.left, 0.5f * shaper.k * shaper.k, 1.0e-6f);
    EXPECT_NEAR (shaper.settle ({ 0.5f, -0.25f }, 48000).left, 0.0f, 1.0e-4f);
    EXPECT_EQ (shaper.input (0), Frame {});
}

TEST (SynthWaveshaperDevice, CurveIsLaidOverTheSignalRangeAndClampedAtItsEnds)
{
    Waveshaper shaper;
    const auto view = shaper.device.getCurve().getCommittedView (false);

    const struct
    {
        float in, out;
    } line[] { { 2.0f, 1.0f }, { 1.0f, 1.0f }, { 0.5f, 0.5f }, { 0.0f, 0.0f }, { -1.0f, -1.0f }, { -3.0f, -1.0f } };

    for (const auto& c : line)
        EXPECT_FLOAT_EQ (SynthWaveshaperDevice::shape (view, c.in), c.out) << c.in;

    // A curve that maps everything to the top: the DC estimate starts there, so the wet output is
    // silent from the first sample on, whatever comes in.
    shaper.setCurve ({ { 0.0f, 1.0f, 0.0f }, { 1.0f, 1.0f, 0.0f } });
    shaper.block();
    for (const float x : { 0.0f, 0.7f, -2.0f, 1.0f })
        EXPECT_EQ (shaper.sample ({ x, -x }), Frame {}) << x;
}

TEST (SynthWaveshaperDevice, ResetRestartsTheDcEstimateAtTheShapeOfSilence)
{
    // y = (x + 1) / 2 on the signal range: shape(0) = 0.5, an offset the DC estimate must carry.
    Waveshaper shaper;
    shaper.setCurve ({ { 0.0f, 0.5f, 0.0f }, { 1.0f, 1.0f, 0.0f } });
    shaper.block();

    EXPECT_FLOAT_EQ (shaper.sample ({}).left, 0.0f);
    shaper.settle ({ 0.8f, 0.8f }, 48000);

    runCommand (*shaper.unit, CommandIndex::resetState);
    EXPECT_FLOAT_EQ (shaper.sample ({}).left, 0.0f) << "no step at the start of a voice";

    // Without the restart the estimate would still sit near shape(0.8) = 0.9.
    shaper.settle ({ 0.8f, 0.8f }, 48000);
    EXPECT_LT (shaper.sample ({}).left, -0.3f);
}

TEST (SynthWaveshaperDevice, OffFadesToTheDryInput)
{
    Waveshaper shaper;
    shaper.setCurve ({ { 0.0f, 1.0f, 0.0f }, { 1.0f, 1.0f, 0.0f } });
    shaper.block();
    EXPECT_EQ (shaper.sample ({ 0.4f, 0.2f }), Frame {});

    shaper.set (shaper.device.getOn(), false);
    shaper.block();
    const float step = 1102.5f / 48000.0f;
    EXPECT_NEAR (shaper.sample ({ 0.4f, 0.2f }).left, 0.4f * step, 1.0e-6f) << "a glide, not a jump";

    const auto out = shaper.settle ({ 0.4f, 0.2f }, 2000);
    EXPECT_NEAR (out.left, 0.4f, 1.0e-6f);
    EXPECT_NEAR (out.right, 0.2f, 1.0e-6f);
}
} // namespace tarvex::test
