#pragma once

#include "SynthCommandFunctions.h"
#include "SynthUnitBase.h"

#include <algorithm>
#include <array>
#include <utility>

namespace tarvex
{
// A unit's process command, and the same process followed by the clamp of its first n output
// ports (n = 1 .. numClampVariants) as one command each, so that a clamping unit costs one call per
// sample instead of two where no port peaks are tracked.
struct ClampedProcessCommands
{
    SynthCommandFunction process = nullptr;
    std::array<SynthCommandFunction, SynthCommandFunctions::numClampVariants> processAndClamp {};

    // The variant for numPorts, with the 1-port variant for any other count, as clampOutputs.
    SynthCommandFunction forPorts (int numPorts) const noexcept
    {
        return numPorts >= 1 && numPorts <= (int) processAndClamp.size() ? processAndClamp[(size_t) numPorts - 1] : processAndClamp[0];
    }
};

// Clamps the first numPorts output ports to +-outputLimit (a NaN stays NaN).
template <int numPorts>
void clampOutputPorts (SynthUnitBase& unit) noexcept
{
    using SynthCommandFunctions::outputLimit;

    for (size_t k = 0; k < (size_t) numPorts; ++k)
    {
        unit.outputLeft[k] = std::clamp (unit.outputLeft[k], -outputLimit, outputLimit);
        unit.outputRight[k] = std::clamp (unit.outputRight[k], -outputLimit, outputLimit);
    }
}

// The table for a process command Process::run; each fused variant inlines it.
template <typename Process>
struct ClampedProcess
{
    template <int numPorts>
    static void run (void* instanceData, const void* args) noexcept
    {
        Process::run (instanceData, args);
        clampOutputPorts<numPorts> (*static_cast<SynthUnitBase*> (instanceData));
    }

    template <int... ns>
    static constexpr ClampedProcessCommands make (std::integer_sequence<int, ns...>) noexcept
    {
        return { &Process::run, { &run<ns + 1>... } };
    }

    static constexpr ClampedProcessCommands commands = make (std::make_integer_sequence<int, SynthCommandFunctions::numClampVariants>());
};
} // namespace tarvex
