#pragma once

#include "runtime/ClampedProcessCommands.h"
#include "runtime/SynthUnitBase.h"

#include <type_traits>

namespace tarvex
{
// The per-sample command of a unit's final class: its process, called without a virtual dispatch
// (and, not being noexcept, jumped to where the compiler keeps process out of line).
template <typename Unit>
struct DirectProcessCommand
{
    static void run (void* instance, const void*)
    {
        static_cast<Unit&> (*static_cast<SynthUnitBase*> (instance)).Unit::process();
    }

    static constexpr bool processesInGroups = requires { requires Unit::processesInGroups; };

    // A run of units of this class as one command, where the class processes several at once.
    static void runEach (SynthUnitBase* const* units, size_t numUnits, const void*)
        requires requires (SynthUnitBase* const* u, size_t n) { Unit::processEach (u, n); }
    {
        Unit::processEach (units, numUnits);
    }
};

// Points a unit's per-sample command straight at its final class's process, so that the command
// lists call it without a virtual dispatch, with its clamp fused in where the lists want one.
template <typename Unit>
void installDirectProcessCommand (Unit& unit) noexcept
{
    static_assert (std::is_final_v<Unit> && std::is_base_of_v<SynthUnitBase, Unit>);

    using Commands = ClampedProcess<DirectProcessCommand<Unit>>;
    unit.commands[CommandIndex::process] = Commands::commands.process;
    unit.clampedProcessCommands = &Commands::commands;
}
} // namespace tarvex
