#include "engine/units/RuntimeDeviceFixture.h"

#include "catalogue/distortion/DataModelDecimatorDevice.h"
#include "units/distortion/SynthDecimatorDevice.h"
#include "units/dsp/StereoDcBlocker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tarvex::test
{
namespace
{
using D = DataModelDecimatorDevice;

struct Decimator : RuntimeDevice<D>
{
    explicit Decimator (double rate = 48000.0) : RuntimeDevice (1900, rate) {}

    void setBits (float bits) { set (device.getBits().generic, bits); }
    void setHoldRate (float hz) { set (device.getHoldRate().frequency, hz); }
    void setMode (int mode) { set (device.getCrushMode(), mode); }

    // The first output after a reset: the quantised input times k, the DC state starting at 0.
    float firstOutput (float x)
    {
        runCommand (*unit, CommandIndex::resetState);
        return sample ({ x, x }).left;
    }
};

// Inputs on a 1/1024 grid, which 24-bit rounding keeps exactly.
float gridInput (int n) { return (float) ((n * 37) % 512 - 256) / 1024.0f; }
} // namespace

TEST (SynthDecimatorDevice, HoldsTheInputForEngineRateOverFreqSamplesCarryingTheFraction)
{
    struct Case
    {
        double rate;
        float holdRate;
        std::vector<int> takes; // the samples at which a new input is taken, up to the 12th
    };

    const Case cases[] {
        { 48000.0, 12000.0f, { 0, 4, 8 } },
        { 48000.0, 19200.0f, { 0, 3, 5, 8, 10 } }, // 2.5 samples on average
        { 44100.0, 44100.0f, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " / " << c.holdRate);
        Decimator decimator (c.rate);
        decimator.setBits (24.0f);
        if (c.holdRate != 44100.0f)
            decimator.setHoldRate (c.holdRate);
        decimator.block();

        // The wet output is the held input through the DC blocker.
        StereoDcBlocker reference;
        float held = 0.0f;
        for (int n = 0; n < 12; ++n)
        {
            const float x = gridInput (n);
            if (std::find (c.takes.begin(), c.takes.end(), n) != c.takes.end())
                held = x;

            float left = held, right = held;
            reference.process (left, right, decimator.context.dcBlockerCoefficient);
            EXPECT_NEAR (decimator.sample ({ x, x }).left, left, 1.0e-7f) << n;
        }
    }
}

TEST (SynthDecimatorDevice, QuantisesByRoundingOrToTheCentresOfTruncatedSteps)
{
    struct Case
    {
        int mode;
        float bits, in, out;
    };

    const Case cases[] {
        { D::asymmetric, 1.0f, 0.3f, 0.5f },     { D::asymmetric, 1.0f, -0.3f, -0.5f },
        { D::asymmetric, 1.0f, 0.99f, 0.5f },    { D::asymmetric, 1.0f, -0.99f, -0.5f },
        { D::asymmetric, 2.0f, 0.3f, 0.25f },    { D::asymmetric, 2.0f, -0.7f, -0.75f },
        { D::symmetric, 1.0f, 0.3f, 0.0f },      { D::symmetric, 1.0f, 0.7f, 1.0f },
        { D::symmetric, 1.0f, -0.7f, -1.0f },    { D::symmetric, 1.0f, 0.5f, 0.0f }, // ties to even
        { D::symmetric, 2.0f, 0.3f, 0.5f },      { D::symmetric, 3.0f, -0.3f, -0.25f },
        { D::symmetric, 1.5f, 0.5f, 0.707107f }, // fractional bits: steps of 2^-0.5
    };

    for (const auto& c : cases)
        EXPECT_NEAR (SynthDecimatorDevice::quantise (c.in, c.bits, c.mode == D::symmetric), c.out, 1.0e-6f)
            << c.mode << " " << c.bits << " " << c.in;

    // 24 bits with rounding: the input, to within half a step of 2^-23.
    for (const float x : { 0.1f, -0.333333f, 0.987654f, 1.0f })
        EXPECT_NEAR (SynthDecimatorDevice::quantise (x, 24.0f, true), x, 6.0e-8f) << x;

    // Through the unit, before the DC removal (which starts from 0, so the first output is k x q).
    Decimator decimator;
    decimator.setBits (1.0f);
    const float k = decimator.context.dcBlockerCoefficient;
    EXPECT_EQ (decimator.device.getCrushMode().committedValue, D::symmetric);
    decimator.block();
    for (const float x : { -0.9f, -0.2f, 0.2f, 0.9f })
        EXPECT_FLOAT_EQ (decimator.firstOutput (x), k * std::round (x)) << x;

    decimator.setMode (D::asymmetric);
    for (const float x : { -0.9f, -0.2f, 0.2f, 0.9f })
        EXPECT_FLOAT_EQ (decimator.firstOutput (x), k * (x < 0.0f ? -0.5f : 0.5f)) << x;
}

TEST (SynthDecimatorDevice, ConstantInputDecaysAndOffGlidesToTheDryInput)
{
    Decimator decimator;
    decimator.setBits (4.0f);
    decimator.block();

    Frame out;
    for (int i = 0; i < 48000; ++i)
        out = decimator.sample ({ 0.4f, -0.4f });
    EXPECT_NEAR (out.left, 0.0f, 1.0e-4f);
    EXPECT_NEAR (out.right, 0.0f, 1.0e-4f);
    EXPECT_EQ (decimator.input (0), Frame {});

    decimator.set (decimator.device.getOn(), false);
    const float step = 1102.5f / 48000.0f;
    EXPECT_NEAR (decimator.sample ({ 0.4f, -0.4f }).left, out.left + (0.4f - out.left) * step, 1.0e-6f);
    for (int i = 0; i < 2000; ++i)
        out = decimator.sample ({ 0.4f, -0.4f });
    EXPECT_NEAR (out.left, 0.4f, 1.0e-6f);
}
} // namespace tarvex::test
