/*
 * Tests the receive device, type 1120. It covers its default gain, its DC blocker and how that
 * resets, its gain glide when switched off, and how sends fed into one input add up. Tests that
 * check exact gains switch the DC filter off first.
 */
#include "engine/units/RuntimeDeviceFixture.h"

#include "catalogue/routing/DataModelEnvelopeFollowerInputDevice.h"
#include "catalogue/routing/DataModelEnvelopeFollowerOutputDevice.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tarvex::test
{
namespace
{
struct TapReceive : RuntimeDevice<DataModelEnvelopeFollowerOutputDevice>
{
    TapReceive() : RuntimeDevice (1120) {}
};

// Equal to 10^(-6/20), the linear factor for -6 dB.
constexpr float minus6dB = 0.5011872f;
} // namespace

TEST (SynthEnvelopeFollowerOutputDevice, TheDefaultGainIsMinusSixDecibels)
{
    TapReceive receive;
    // The DC filter is off, so the output is the input times the gain alone.
    receive.set (receive.device.getDcFilter(), false);

    EXPECT_EQ (receive.sample ({ 1.0f, -0.5f }), (Frame { minus6dB, -0.5f * minus6dB }));
    EXPECT_EQ (receive.input (0), Frame {});
}

TEST (SynthEnvelopeFollowerOutputDevice, TheDcBlockerDrainsAConstantAndResetsWithTheVoice)
{
    TapReceive receive;
    const float firstSample = receive.sample ({ 1.0f, 1.0f }).left;
    // The first filtered sample is the gain times the fixture context's DC blocker coefficient.
    EXPECT_NEAR (firstSample, minus6dB * receive.context.dcBlockerCoefficient, 1.0e-7f);

    float out = firstSample;
    for (int i = 0; i < 48000; ++i)
        out = receive.sample ({ 1.0f, 1.0f }).left;

    // Single-precision states settle within a few ulps of the constant: below -80 dB here.
    EXPECT_LT (std::abs (out), 1.0e-4f);

    // resetState clears the filter state, so the next sample repeats the first one exactly.
    runCommand (*receive.unit, CommandIndex::resetState);
    EXPECT_FLOAT_EQ (receive.sample ({ 1.0f, 1.0f }).left, firstSample);
}

TEST (SynthEnvelopeFollowerOutputDevice, SwitchingOffGlidesTheGainToZero)
{
    TapReceive receive;
    receive.set (receive.device.getDcFilter(), false);
    receive.sample ({ 1.0f, 1.0f });

    receive.set (receive.device.getOn(), false);
    // Per-sample glide step, e.g. 0.025 at 44.1 kHz, which would make the first off sample
    // 0.5011872 * 0.975 ≈ 0.48866.
    const float step = 1102.5f / (float) receive.engineRate;
    EXPECT_FLOAT_EQ (receive.sample ({ 1.0f, 1.0f }).left, minus6dB * (1.0f - step));

    for (int i = 0; i < 2000; ++i)
        receive.sample ({ 1.0f, 1.0f });

    EXPECT_LT (receive.sample ({ 1.0f, 1.0f }).left, 1.0e-9f);
}

TEST (SynthEnvelopeFollowerOutputDevice, TwoSendsOnOneBusSum)
{
    RuntimeDevice<DataModelEnvelopeFollowerInputDevice> sendA (1110), sendB (1110);
    TapReceive receive;
    receive.set (receive.device.getDcFilter(), false);
    // Unity gain makes the output equal to the summed input.
    receive.set (receive.device.getOutputGain().gain, 1.0f);

    for (auto* send : { &sendA, &sendB })
        send->block();

    sendA.sample ({ 0.25f, 0.5f });
    sendB.sample ({ 0.125f, -1.0f });

    // The mix bus: both tap outputs routed into the receive's input.
    receive.feed (0, sendA.output (1));
    // Feeds accumulate: 0.25 + 0.125 = 0.375 on the left and 0.5 - 1 = -0.5 on the right.
    receive.feed (0, sendB.output (1));
    EXPECT_EQ (receive.sample ({}), (Frame { 0.375f, -0.5f }));
}
} // namespace tarvex::test
