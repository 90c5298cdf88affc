#pragma once

#include "runtime/SynthUnitBase.h"

#include <type_traits>

namespace tarvex
{
// Points a unit's per-sample command straight at its final class's process, so that the command
// lists call it without a virtual dispatch.
template <typename Unit>
void installDirectProcessCommand (Unit& unit) noexcept
{
    static_assert (std::is_final_v<Unit> && std::is_base_of_v<SynthUnitBase, Unit>);

    unit.commands[CommandIndex::process] = [] (void* instance, const void*)
    {
        static_cast<Unit&> (*static_cast<SynthUnitBase*> (instance)).Unit::process();
    };
}
} // namespace tarvex
