/*
 * Runs a unit's modulation history write as a synth command. Each run pushes the first N
 * modulation outputs into their rings, reads each ring back at its output's tap delay into `taps`,
 * and can then call the chained `next` command. Two constexpr tables hold the instantiations for
 * every count from 1 to maxOutputs, one table with the chained command and one without. forOutputs
 * picks an entry from these tables, and isPlainWrite tells a command apart by searching the table
 * without the chained command.
 */
#include "ModulationHistoryWrite.h"

#include "SynthUnitBase.h"

#include <algorithm>
#include <utility>

namespace tarvex
{
static_assert (ModulationHistoryWrite::maxOutputs == SynthUnitBase::numModulationOutputs);

template <int numOutputs, bool thenNext>
void ModulationHistoryWrite::run (void* data, const void* args)
{
    auto& write = *static_cast<ModulationHistoryWrite*> (data);
    auto& unit = *write.unit;

    for (size_t k = 0; k < (size_t) numOutputs; ++k)
    {
        auto& ring = unit.modulationHistory[k];
        // The write index advances before the store and the tap is read after it, so a tap delay
        // of 0 returns this sample's value.
        ring.channel0[ring.advanceWriteIndex()] = unit.modulationOutputs[k];
        write.taps[k] = ring.channel0[ring.readIndex (write.tapDelays[k])];
    }

    if constexpr (thenNext)
        write.next.function (write.next.instanceData, args);
}

namespace
{
    template <bool thenNext, int... ns>
    constexpr auto writeTable (std::integer_sequence<int, ns...>) noexcept
    {
        // The index sequence starts at 0, hence ns + 1: with maxOutputs 4 the table holds run<1>
        // to run<4>.
        return std::array<SynthCommandFunction, sizeof...(ns)> { &ModulationHistoryWrite::run<ns + 1, thenNext>... };
    }

    constexpr auto plainWrites = writeTable<false> (std::make_integer_sequence<int, ModulationHistoryWrite::maxOutputs>());
    constexpr auto writesThenNext = writeTable<true> (std::make_integer_sequence<int, ModulationHistoryWrite::maxOutputs>());
} // namespace

SynthCommandFunction ModulationHistoryWrite::forOutputs (int numOutputs, bool thenNext) noexcept
{
    const auto& table = thenNext ? writesThenNext : plainWrites;
    // For example, 3 outputs picks table[2], which is run<3, thenNext>; a count of 0 or 5 falls
    // back to table[0].
    return numOutputs >= 1 && numOutputs <= maxOutputs ? table[(size_t) numOutputs - 1] : table[0];
}

bool ModulationHistoryWrite::isPlainWrite (const SynthCommand& command) noexcept
{
    // It compares function pointers, so a write that chains a next command is not found here.
    return std::find (plainWrites.begin(), plainWrites.end(), command.function) != plainWrites.end();
}
} // namespace tarvex
