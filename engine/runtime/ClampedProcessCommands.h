#pragma once

#include "SynthCommandFunctions.h"
#include "SynthUnitBase.h"

#include <algorithm>
#include <array>
#include <utility>

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
#endif

namespace tarvex
{
// The units of a run of process commands of one function, in list order.
struct ProcessEachRecord : SynthCommandFunctions::RouteRecord
{
    static constexpr int maxUnits = 8;

    std::array<SynthUnitBase*, maxUnits> units {};
    int numUnits = 0;
};

// A unit's process command, and the same process followed by the clamp of its first n output
// ports (n = 1 .. numClampVariants) as one command each, so that a clamping unit costs one call per
// sample instead of two where no port peaks are tracked. processEach[n - 1] runs the process of
// the n units of a ProcessEachRecord one after the other, as one command.
//
// A unit class whose process reads and writes nothing but its own ports, targets and state (and the
// engine context) declares processesInGroups. Units of such a class that no route or neighbourhood
// connects may run as a group: every unit's process, then every unit's clamp of its first n ports,
// as one command (processEachAndClamp[n - 1][units - 1]); see SynthCommandList::groupProcesses.
struct ClampedProcessCommands
{
    SynthCommandFunction process = nullptr;
    std::array<SynthCommandFunction, SynthCommandFunctions::numClampVariants> processAndClamp {};
    std::array<SynthCommandFunction, ProcessEachRecord::maxUnits> processEach {};

    bool processesInGroups = false;
    std::array<std::array<SynthCommandFunction, ProcessEachRecord::maxUnits>, SynthCommandFunctions::numClampVariants> processEachAndClamp {};

    // The variant for numPorts, with the 1-port variant for any other count, as clampOutputs.
    SynthCommandFunction forPorts (int numPorts) const noexcept
    {
        return numPorts >= 1 && numPorts <= (int) processAndClamp.size() ? processAndClamp[(size_t) numPorts - 1] : processAndClamp[0];
    }
};

// std::clamp (x, -outputLimit, outputLimit), a NaN staying NaN. On x86 as maxss and minss rather
// than two compares and branches per sample: each returns its second operand, x, for a NaN.
inline float clampToOutputLimit (float x) noexcept
{
    using SynthCommandFunctions::outputLimit;
#if defined(__SSE2__) || defined(_M_X64)
    const __m128 aboveFloor = _mm_max_ss (_mm_set_ss (-outputLimit), _mm_set_ss (x));
    return _mm_cvtss_f32 (_mm_min_ss (_mm_set_ss (outputLimit), aboveFloor));
#else
    return std::clamp (x, -outputLimit, outputLimit);
#endif
}

// Clamps the first numPorts output ports to +-outputLimit (a NaN stays NaN).
template <int numPorts>
void clampOutputPorts (SynthUnitBase& unit) noexcept
{
    for (size_t k = 0; k < (size_t) numPorts; ++k)
    {
        unit.outputLeft[k] = clampToOutputLimit (unit.outputLeft[k]);
        unit.outputRight[k] = clampToOutputLimit (unit.outputRight[k]);
    }
}

// The table for a process command Process::run; each fused variant inlines it, and with it the
// unit's process, so that the clamp works on the outputs still in registers and the unit costs
// one call per sample.
template <typename Process>
struct ClampedProcess
{
    template <int numPorts>
    [[gnu::flatten]] static void run (void* instanceData, const void* args) noexcept
    {
        Process::run (instanceData, args);
        clampOutputPorts<numPorts> (*static_cast<SynthUnitBase*> (instanceData));
    }

    // Not noexcept, like the process it calls.
    template <int numUnits>
    static void runEach (void* data, const void* args)
    {
        const auto& record = *static_cast<const ProcessEachRecord*> (data);

        if constexpr (requires { Process::runEach (record.units.data(), (size_t) numUnits, args); })
        {
            Process::runEach (record.units.data(), (size_t) numUnits, args);
        }
        else
        {
#pragma GCC unroll 8
            for (size_t i = 0; i < (size_t) numUnits; ++i)
                Process::run (record.units[i], args);
        }
    }

    template <int numUnits, int numPorts>
    static void runEachAndClamp (void* data, const void* args)
    {
        runEach<numUnits> (data, args);

        const auto& record = *static_cast<const ProcessEachRecord*> (data);

        for (size_t i = 0; i < (size_t) numUnits; ++i)
            clampOutputPorts<numPorts> (*record.units[i]);
    }

    static constexpr bool processesInGroups = requires { requires Process::processesInGroups; };

    template <int numPorts, int... units>
    static constexpr auto eachAndClampRow (std::integer_sequence<int, units...>) noexcept
    {
        return std::array<SynthCommandFunction, sizeof...(units)> { &runEachAndClamp<units + 1, numPorts>... };
    }

    template <int... clamps, int... units>
    static constexpr ClampedProcessCommands make (std::integer_sequence<int, clamps...>, std::integer_sequence<int, units...> unitSequence) noexcept
    {
        ClampedProcessCommands made { &Process::run, { &run<clamps + 1>... }, { &runEach<units + 1>... } };

        // Only classes that declare it get the group commands: they are a table per class.
        if constexpr (processesInGroups)
        {
            made.processesInGroups = true;
            made.processEachAndClamp = { eachAndClampRow<clamps + 1> (unitSequence)... };
        }

        return made;
    }

    static constexpr ClampedProcessCommands commands = make (std::make_integer_sequence<int, SynthCommandFunctions::numClampVariants>(),
                                                             std::make_integer_sequence<int, ProcessEachRecord::maxUnits>());
};
} // namespace tarvex
