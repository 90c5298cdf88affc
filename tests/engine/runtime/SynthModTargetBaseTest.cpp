/*
 * Checks that a modulation target registers itself in its unit's modTargets at the index it is
 * given, growing the vector and filling any gap with null. It also checks that the target's
 * command table has no clearIo, initialise or resetState entries, and that its process entry
 * zeroes the accumulated modulation sum.
 */
#include "runtime/SynthModTargetBase.h"
#include "runtime/SynthUnitBase.h"

#include <gtest/gtest.h>

namespace tarvex::test
{
TEST (SynthModTargetBase, RegistersAtItsIndexLeavingHolesNull)
{
    SynthUnitBase unit;
    SynthModTargetBase a (&unit, 0), b (&unit, 1);
    SynthModTargetBase fifth (&unit, 5);

    ASSERT_EQ (unit.modTargets.size(), 6u);
    EXPECT_EQ (unit.modTargets[0], &a);
    EXPECT_EQ (unit.modTargets[1], &b);
    EXPECT_EQ (unit.modTargets[2], nullptr);
    EXPECT_EQ (unit.modTargets[3], nullptr);
    EXPECT_EQ (unit.modTargets[4], nullptr);
    EXPECT_EQ (unit.modTargets[5], &fifth);

    // A second target at an occupied index overwrites the earlier pointer rather than inserting.
    SynthModTargetBase replacement (&unit, 1);
    EXPECT_EQ (unit.modTargets[1], &replacement);

    // A negative index skips registration and leaves the size at 6.
    SynthModTargetBase unregistered (&unit, -1);
    EXPECT_EQ (unit.modTargets.size(), 6u);
}

TEST (SynthModTargetBase, HasNoResetCommandsAndItsProcessClearsTheSum)
{
    SynthUnitBase unit;
    SynthModTargetBase target (&unit, 0);

    for (const int index : { CommandIndex::clearIo, CommandIndex::initialise, CommandIndex::resetState })
        EXPECT_EQ (target.commands[static_cast<size_t> (index)], nullptr);
    for (int index = CommandIndex::update; index < CommandIndex::count; ++index)
        EXPECT_NE (target.commands[static_cast<size_t> (index)], nullptr);

    target.modulationSum = 0.75f;
    target.commands[CommandIndex::process] (target.getInstanceData(), nullptr);
    EXPECT_EQ (target.modulationSum, 0.0f);
    EXPECT_EQ (target.context, nullptr);
}
} // namespace tarvex::test
