/*
 * Checks the ring modulator through the runtime fixture. At full wet each sample is input 1 times
 * input 2, so a silent input 2 gives silence. A lower dry/wet mixes that product with input 1, and
 * switching off glides the wet amount down until only input 1 is left.
 */
#include "engine/units/RuntimeDeviceFixture.h"

#include "catalogue/modfx/DataModelRingModDevice.h"

#include <gtest/gtest.h>

namespace tarvex::test
{
TEST (SynthRingModDevice, MultipliesTheInputsByTheWetAmount)
{
    RuntimeDevice<DataModelRingModDevice> ring (3000);

    EXPECT_EQ (ring.sample ({ 0.5f, -0.25f }, { 0.5f, 2.0f }), (Frame { 0.25f, -0.5f }));
    EXPECT_EQ (ring.sample ({ 0.5f, -0.25f }), (Frame { 0.0f, -0.0f })) << "nothing on input 2 at full wet is silence";
    EXPECT_EQ (ring.input (0), Frame {});
    EXPECT_EQ (ring.input (1), Frame {});

    ring.set (ring.device.getDryWet().generic, 0.25f);
    ring.unit->clearIo();
    const auto mixed = ring.sample ({ 0.5f, -0.25f }, { 0.5f, 2.0f });
    // At wet 0.25 the product is weighted 0.25 and input 1 weighted 0.75: left is 0.0625 + 0.375 =
    // 0.4375.
    EXPECT_FLOAT_EQ (mixed.left, 0.5f * 0.5f * 0.25f + 0.75f * 0.5f);
    EXPECT_FLOAT_EQ (mixed.right, -0.25f * 2.0f * 0.25f + 0.75f * -0.25f);

    // Off: the wet amount glides to 0, leaving input 1.
    ring.set (ring.device.getOn(), false);
    Frame out;
    // Enough samples for the glide to finish, so the last output is input 1 alone within 1e-6.
    for (int n = 0; n < 4800; ++n)
        out = ring.sample ({ 0.5f, -0.25f }, { 0.5f, 2.0f });
    EXPECT_NEAR (out.left, 0.5f, 1.0e-6f);
    EXPECT_NEAR (out.right, -0.25f, 1.0e-6f);
}
} // namespace tarvex::test
