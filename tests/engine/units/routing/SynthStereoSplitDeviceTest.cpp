/*
 * Checks a stereo split device that feeds the left input channel, doubled onto both sides, to its
 * sample result and the right channel, doubled, to port 1. A swap setting exchanges the two, but
 * only from the next block update onward. A unit that has never run a block already splits without
 * swapping.
 */
#include "engine/units/RuntimeDeviceFixture.h"

#include "catalogue/routing/DataModelStereoChannelDevices.h"
#include "units/routing/SynthStereoSplitDevice.h"

#include <gtest/gtest.h>

namespace tarvex::test
{
TEST (SynthStereoSplitDevice, EachChannelGoesToItsOwnPortAndSwappingExchangesThemFromTheNextBlock)
{
    RuntimeDevice<DataModelStereoSplitDevice> split (7100);

    split.block();
    EXPECT_EQ (split.sample ({ 0.25f, -0.5f }), (Frame { 0.25f, 0.25f }));
    EXPECT_EQ (split.output (1), (Frame { -0.5f, -0.5f })) << "port 1 carries the right channel whether read or not";
    // After sampling, the unit's input 0 reads as an empty frame.
    EXPECT_EQ (split.input (0), Frame {});

    split.set (split.device.getSwapChannels(), true);
    EXPECT_EQ (split.sample ({ 0.25f, -0.5f }), (Frame { 0.25f, 0.25f })) << "the swap waits for the block";

    split.block();
    // With the block run, the committed swap applies: the sample result now carries the right
    // channel (-0.5) and port 1 carries the left (0.25).
    EXPECT_EQ (split.sample ({ 0.25f, -0.5f }), (Frame { -0.5f, -0.5f }));
    EXPECT_EQ (split.output (1), (Frame { 0.25f, 0.25f }));
    EXPECT_EQ (split.input (0), Frame {});
}

TEST (SynthStereoSplitDevice, AFreshUnitSplitsStraightBeforeItsFirstUpdate)
{
    RuntimeDevice<DataModelStereoSplitDevice> split (7100);
    EXPECT_EQ (split.sample ({ 1.0f, 2.0f }), (Frame { 1.0f, 1.0f }));
    EXPECT_EQ (split.output (1), (Frame { 2.0f, 2.0f }));
}
} // namespace tarvex::test
