/*
 * Tests the VariDrive unit (type 1800). Its Padé exponential and tanh are checked against the
 * library functions, and the wet path is checked through the runtime fixture. The expected
 * formulas are written out in the tests: s = 1 / (1 + exp(u)) blends the tanh clipper with the
 * previous input x1, and u and the clipper's input v are built from the shaping parameters. The
 * tests also cover reset, the DC filter, and the glide to dry.
 */
#include "engine/units/RuntimeDeviceFixture.h"

#include "catalogue/distortion/DataModelVariDriveDevice.h"
#include "units/distortion/SynthVariDriveDevice.h"
#include "units/dsp/PadeApproximants.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tarvex::test
{
namespace
{
using D = DataModelVariDriveDevice;

// Fixture on type 1800 at its default rate. The glide test takes that rate to be 48 kHz.
struct VariDrive : RuntimeDevice<D>
{
    VariDrive() : RuntimeDevice (1800) {}

    void setShaping (int index, float value) { set (device.getShaping (index).generic, value); }

    Frame settle (Frame in, int n)
    {
        Frame out;
        for (int i = 0; i < n; ++i)
            out = sample (in);
        return out;
    }
};

// e = 2721 / 1001 by the [4/4] approximant: s = 1 / (1 + e) with every parameter at 0.
constexpr float restingBlend = 0.268941f;
} // namespace

TEST (SynthVariDriveDevice, ApproximantsMatchTheirFunctionsWhereTheyAreUsed)
{
    // 2721/1001 is 2.718281718, about 1.1e-7 short of e. Over ±3 the tests allow a relative error
    // of 0.2%.
    EXPECT_NEAR (SynthVariDriveDevice::padeExp (1.0f), 2.718281718f, 1.0e-6f);
    EXPECT_FLOAT_EQ (SynthVariDriveDevice::padeExp (0.0f), 1.0f);
    for (float u = -3.0f; u <= 3.0f; u += 0.25f)
        EXPECT_NEAR (SynthVariDriveDevice::padeExp (u), std::exp (u), 2.0e-3f * std::exp (u)) << u;

    EXPECT_NEAR (pade::tanh (0.5f), 0.4621172f, 1.0e-6f);
    for (float v = -3.0f; v <= 3.0f; v += 0.25f)
        EXPECT_NEAR (pade::tanh (v), std::tanh (v), 1.0e-3f) << v;

    // Not clamped: past the audio range the approximant, not tanh, is the curve.
    EXPECT_NEAR (pade::tanh (100.0f), 3.6657f, 1.0e-4f);
    // For large inputs the curve grows linearly, with its ratio to the input tending to 1/28.
    EXPECT_NEAR (pade::tanh (1.0e4f) / 1.0e4f, 1.0f / 28.0f, 1.0e-5f);
    EXPECT_NEAR (pade::tanh (-100.0f), -3.6657f, 1.0e-4f);
}

TEST (SynthVariDriveDevice, WithEverythingAtZeroTheWetSignalIsTheScaledPreviousInput)
{
    VariDrive drive;
    drive.block();

    // The right channel gets twice the left input, which checks that each channel keeps its own
    // previous sample.
    const float xs[] { 0.5f, -0.3f, 0.9f, 0.0f, -1.0f };
    float previous = 0.0f;
    for (const float x : xs)
    {
        const auto out = drive.sample ({ x, 2.0f * x });
        // The output lags by one sample: it is restingBlend times the input before, so the first
        // output is 0.
        EXPECT_NEAR (out.left, restingBlend * previous, 1.0e-6f) << x;
        EXPECT_NEAR (out.right, restingBlend * 2.0f * previous, 1.0e-6f) << x;
        previous = x;
    }
    EXPECT_EQ (drive.input (0), Frame {});

    // A reset forgets the previous sample.
    runCommand (*drive.unit, CommandIndex::resetState);
    // After the reset the previous input is 0, so the output is 0 whatever the new input is.
    EXPECT_EQ (drive.sample ({ 0.4f, 0.4f }), Frame {});
}

TEST (SynthVariDriveDevice, DriveWithAnOddOffsetBalancesTheClipperAgainstThePreviousSample)
{
    // drive 1, "Odd A" 1/3: u = 0, s = 0.5, y = 0.5 T(x) + 0.5 x1.
    VariDrive drive;
    drive.setShaping (D::drive, 1.0f);
    drive.setShaping (D::oddA, 1.0f / 3.0f);
    drive.block();

    // The previous input is still 0, so only the clipper half remains: 0.5 x tanh(0.5).
    EXPECT_NEAR (drive.sample ({ 0.5f, -0.5f }).left, 0.5f * 0.4621172f, 1.0e-6f);
    const auto second = drive.sample ({ 0.2f, 0.2f });
    // On the left the previous input was 0.5, and on the right it was -0.5, so the blend adds
    // +0.25 and -0.25.
    EXPECT_NEAR (second.left, 0.5f * pade::tanh (0.2f) + 0.25f, 1.0e-6f);
    EXPECT_NEAR (second.right, 0.5f * pade::tanh (0.2f) - 0.25f, 1.0e-6f);

    // The even weights and the odd feed enter as written: u = -(6 p1 x1 + 10 p2 x + 3 p3 - 1).
    drive.setShaping (D::evenA, 0.5f);
    drive.setShaping (D::evenB, 0.25f);
    drive.setShaping (D::oddB, 0.75f);
    drive.block();
    // 2000 samples let the new shaping values glide to their targets and leave 0.3 as the previous
    // input.
    drive.settle ({ 0.3f, 0.3f }, 2000); // smoothers settled, previous input 0.3
    const float x = -0.4f, x1 = 0.3f;
    // 3 x oddA (1/3) = 1, so the constants cancel. With x1 = 0.3 and x = -0.4, this gives u =
    // -(0.9 - 1.0) = 0.1 and s ≈ 0.475.
    const float u = -(6.0f * 0.5f * x1 + 10.0f * 0.25f * x + 1.0f - 1.0f);
    const float s = 1.0f / (1.0f + SynthVariDriveDevice::padeExp (u));
    const float v = x + 4.0f * 0.75f * s * x1;
    EXPECT_NEAR (drive.sample ({ x, x }).left, (1.0f - s) * pade::tanh (v) + s * x1, 1.0e-5f);
}

TEST (SynthVariDriveDevice, DcFilterSettlesAConstantInputToSilence)
{
    VariDrive drive;
    drive.set (drive.device.getDcFilter(), true);
    drive.block();
    EXPECT_NEAR (drive.settle ({ 0.5f, -0.5f }, 48000).left, 0.0f, 1.0e-4f);

    drive.set (drive.device.getDcFilter(), false);
    // The settle left 0.5 as the previous input, so the output is restingBlend x 0.5 ≈ 0.1345, not
    // a filtered value near 0.
    EXPECT_NEAR (drive.sample ({ 0.5f, -0.5f }).left, restingBlend * 0.5f, 1.0e-6f) << "off: the state is dropped";
}

TEST (SynthVariDriveDevice, OffAndDryGlideToTheInput)
{
    for (const bool viaDryWet : { false, true })
    {
        SCOPED_TRACE (viaDryWet);
        VariDrive drive;
        drive.block();
        // After 10 samples the previous input is 0.5, so the wet output sits at restingBlend x 0.5
        // ≈ 0.1345.
        drive.settle ({ 0.5f, 0.5f }, 10);

        if (viaDryWet)
            drive.set (drive.device.getDryWet().generic, 0.0f);
        else
            drive.set (drive.device.getOn(), false);

        const float step = 1102.5f / 48000.0f;
        const float wet = restingBlend * 0.5f;
        // Switching off and setting dry/wet to 0 give the same glide from that wet value toward
        // 0.5.
        EXPECT_NEAR (drive.sample ({ 0.5f, 0.5f }).left, wet + (0.5f - wet) * step, 1.0e-6f);
        EXPECT_NEAR (drive.settle ({ 0.5f, 0.5f }, 2000).left, 0.5f, 1.0e-6f);
    }
}
} // namespace tarvex::test
