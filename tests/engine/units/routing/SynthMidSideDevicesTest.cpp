/*
 * Tests the mid/side devices: split (7000) and merge (7010) carry mid and side on separate ports,
 * while encode (7030) and decode (7020) pack them into one frame. Passing a frame through both
 * halves must return it scaled by the round-trip gain. Every device must also clear the inputs it
 * reads.
 */
#include "engine/units/RuntimeDeviceFixture.h"

#include "units/routing/SynthMidSideDevices.h"

#include <gtest/gtest.h>

namespace tarvex::test
{
namespace
{
// Two passes through the matrix scale the signal by 2 k^2, a little above 1.
constexpr float roundTripGain = 2.0f * MidSide::scale * MidSide::scale;

// Covers a pure mid, a pure side, one-sided input, a mixed frame, and silence.
const Frame testFrames[] { { 0.5f, 0.5f }, { 0.5f, -0.5f }, { 1.0f, 0.0f }, { -0.3f, 0.8f }, { 0.0f, 0.0f } };

void expectRoundTrip (Frame in, Frame out)
{
    EXPECT_NEAR (out.left, in.left * roundTripGain, 1.0e-6f) << in;
    EXPECT_NEAR (out.right, in.right * roundTripGain, 1.0e-6f) << in;
}
} // namespace

TEST (SynthMidSideDevices, SplitThenMergeReturnsTheInputAtTheRoundTripGain)
{
    EXPECT_NEAR (roundTripGain, 1.0024f, 1.0e-4f);

    // Split puts mid on output 0 and side on output 1, each copied to both channels.
    RuntimeDevice<> split (7000), merge (7010);

    for (const auto in : testFrames)
    {
        const auto mid = split.sample (in);
        const auto side = split.output (1);
        EXPECT_EQ (mid.left, mid.right);
        EXPECT_EQ (side.left, side.right);
        EXPECT_EQ (split.input (0), Frame {});

        expectRoundTrip (in, merge.sample (mid, side));
        EXPECT_EQ (merge.input (0), Frame {});
        EXPECT_EQ (merge.input (1), Frame {});
    }
}

TEST (SynthMidSideDevices, EncodeAndDecodeAreOneMatrixThatUndoesItself)
{
    RuntimeDevice<> encode (7030), decode (7020);

    // Mid goes on the left as (0.75 + 0.25) * k and side on the right as (0.75 - 0.25) * k.
    const auto ms = encode.sample ({ 0.75f, 0.25f });
    EXPECT_FLOAT_EQ (ms.left, 1.0f * MidSide::scale);
    EXPECT_FLOAT_EQ (ms.right, 0.5f * MidSide::scale);

    for (const auto in : testFrames)
        expectRoundTrip (in, decode.sample (encode.sample (in)));

    EXPECT_EQ (decode.input (0), Frame {});
}

TEST (SynthMidSideDevices, MergeIgnoresTheRightChannels)
{
    RuntimeDevice<> merge (7010);
    // Right-channel values of 9 and -9 must not change the result.
    EXPECT_EQ (merge.sample ({ 0.5f, 9.0f }, { 0.25f, -9.0f }), merge.sample ({ 0.5f, 0.0f }, { 0.25f, 0.0f }));
}
} // namespace tarvex::test
