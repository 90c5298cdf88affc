#include "engine/units/RuntimeDeviceFixture.h"

#include <gtest/gtest.h>

namespace tarvex::test
{
// Stereo In, Sidechain In and Stereo Out share one runtime unit; the wiring tells them apart.
TEST (SynthStereoInDevice, CopiesPortZeroWhileOnAndSilenceWhileOffAlwaysClearingItsInput)
{
    for (const int typeId : { 1000, 1010, 1100 })
    {
        SCOPED_TRACE (typeId);
        RuntimeDevice<> bus (typeId);

        bus.block();
        EXPECT_EQ (bus.sample ({ 0.25f, -0.75f }), (Frame { 0.25f, -0.75f }));
        EXPECT_EQ (bus.input (0), Frame {});

        bus.set (bus.device.getOn(), false);
        bus.block();
        EXPECT_EQ (bus.sample ({ 0.5f, 0.5f }), Frame {});
        EXPECT_EQ (bus.input (0), Frame {}) << "an off bus device still drains its input";

        // Published peaks reach only the ports the type has.
        bus.unit->inputPeaks.fill (0.5f);
        bus.unit->outputPeaks.fill (0.5f);
        bus.publish();
        const auto& meters = bus.device.portMeters;
        EXPECT_EQ (meters.inputPeaks[0].load(), bus.device.typeInfo.numInputs > 0 ? 0.5f : 0.0f);
        EXPECT_EQ (meters.outputPeaks[0].load(), bus.device.typeInfo.numOutputs > 0 ? 0.5f : 0.0f);
    }
}
} // namespace tarvex::test
