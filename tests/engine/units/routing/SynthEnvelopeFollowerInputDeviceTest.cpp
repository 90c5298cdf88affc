/*
 * Tests the send device, type 1110, whose port 0 output goes to the grid and whose output 1 is a
 * tap. Mute and on changes apply only at the next block update, and every sample drains input port
 * 0.
 */
#include "engine/units/RuntimeDeviceFixture.h"

#include "catalogue/routing/DataModelEnvelopeFollowerInputDevice.h"

#include <gtest/gtest.h>

namespace tarvex::test
{
TEST (SynthEnvelopeFollowerInputDevice, SendsToGridAndTapMutingTheGridOrBothFromTheNextBlock)
{
    RuntimeDevice<DataModelEnvelopeFollowerInputDevice> send (1110);
    const Frame in { 0.5f, -0.25f };

    send.block();
    // While on and unmuted, the same frame reaches both the grid and the tap.
    EXPECT_EQ (send.sample (in), in);
    EXPECT_EQ (send.output (1), in);
    EXPECT_EQ (send.input (0), Frame {});

    send.set (send.device.getMuteOutput(), true);
    send.block();
    EXPECT_EQ (send.sample (in), Frame {}) << "muted grid output";
    EXPECT_EQ (send.output (1), in) << "the tap still sends";

    send.set (send.device.getMuteOutput(), false);
    send.set (send.device.getOn(), false);
    // No block update has run since the changes, so the mute from the previous update still holds.
    EXPECT_EQ (send.sample (in), Frame {}) << "this block still mutes the grid";
    EXPECT_EQ (send.output (1), in) << "and still sends";

    // This update applies both changes: the device is off, so the grid and the tap both go silent.
    send.block();
    EXPECT_EQ (send.sample (in), Frame {});
    EXPECT_EQ (send.output (1), Frame {});
    EXPECT_EQ (send.input (0), Frame {});
}
} // namespace tarvex::test
