/*
 * Checks the switch mod target. It registers at slot 0 of its owner and starts off. Each process
 * command adds the modulation sum to the committed switch value, clamps that position to 0..1 (NaN
 * gives 0), turns the switch on from 0.5 upward, and clears the sum. Publish shows the position,
 * not the on/off state.
 */
#include "engine/units/RuntimeDeviceFixture.h"

#include "datamodel/DataModelSwitchModTarget.h"
#include "units/modtargets/SynthSwitchModTarget.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tarvex::test
{
TEST (SynthSwitchModTarget, TheSwitchIsOnFromHalfWayAndItsPositionStaysInRange)
{
    struct Case { float base, sum; bool on; float position; };
    const float nan = std::numeric_limits<float>::quiet_NaN();

    // For example, 0.3 + 0.2 = 0.5 is on, 1.0 + 0.7 clamps to 1, and 0.3 - 0.5 clamps to 0 and is
    // off.
    const Case cases[] {
        { 0.5f, 0.0f, true, 0.5f },
        { 0.49f, 0.0f, false, 0.49f },
        { 0.0f, 0.6f, true, 0.6f },
        { 0.3f, 0.2f, true, 0.5f },
        { 0.3f, -0.5f, false, 0.0f },
        { 0.3f, nan, false, 0.0f },
        { 1.0f, 0.7f, true, 1.0f },
    };

    SynthUnitBase owner;
    DataModelSwitchModTarget document ("repon");
    SynthSwitchModTarget target (owner, document);
    EXPECT_EQ (owner.modTargets.at (0), &target);
    EXPECT_FALSE (target.value);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.base << " + " << c.sum);
        document.switchValue.setValue (c.base);
        document.switchValue.commitValueChanges();
        target.modulationSum = c.sum;

        // Driven through the command dispatch by index rather than by calling process directly.
        runCommand (target, CommandIndex::process);
        EXPECT_EQ (target.value, c.on);
        EXPECT_FLOAT_EQ (target.position, c.position);
        EXPECT_EQ (target.modulationSum, 0.0f);

        runCommand (target, CommandIndex::publish);
        EXPECT_FLOAT_EQ (document.displayValue, c.position);
    }
}
} // namespace tarvex::test
