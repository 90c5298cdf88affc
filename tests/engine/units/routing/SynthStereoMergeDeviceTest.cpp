/*
 * Tests the stereo merge device, type 7110. It takes the mono sum of each of its two inputs and
 * outputs them as left and right, or right and left once swapping is applied at a block update.
 */
#include "engine/units/RuntimeDeviceFixture.h"

#include "catalogue/routing/DataModelStereoChannelDevices.h"
#include "units/routing/SynthStereoMergeDevice.h"

#include <gtest/gtest.h>

namespace tarvex::test
{
TEST (SynthStereoMergeDevice, MonoSumsOfTheTwoInputsBecomeLeftAndRight)
{
    RuntimeDevice<DataModelStereoMergeDevice> merge (7110);

    merge.block();
    // Left is (0.5 + 0.25) / 2 = 0.375 and right is (-1 + 0.5) / 2 = -0.25.
    EXPECT_EQ (merge.sample ({ 0.5f, 0.25f }, { -1.0f, 0.5f }), (Frame { 0.375f, -0.25f }));
    EXPECT_EQ (merge.input (0), Frame {});
    EXPECT_EQ (merge.input (1), Frame {});

    // Nothing wired to port 1: its accumulator is empty and the right channel silent.
    EXPECT_EQ (merge.sample ({ 0.5f, 0.25f }), (Frame { 0.375f, 0.0f }));

    // The swap only takes effect at the following block update.
    merge.set (merge.device.getSwapChannels(), true);
    merge.block();
    EXPECT_EQ (merge.sample ({ 0.5f, 0.25f }, { -1.0f, 0.5f }), (Frame { -0.25f, 0.375f }));
}

TEST (SynthStereoMergeDevice, AFreshUnitMergesStraightBeforeItsFirstUpdate)
{
    RuntimeDevice<DataModelStereoMergeDevice> merge (7110);
    // Without any update the channels are not swapped: the mono sums 1 and 2 come out left and
    // right.
    EXPECT_EQ (merge.sample ({ 1.0f, 1.0f }, { 2.0f, 2.0f }), (Frame { 1.0f, 2.0f }));
}
} // namespace tarvex::test
