/*
 * Builds the compile-time tables of command functions and picks one entry by count when a list is
 * built. ForPorts turns each per-port step, or a chain of steps, into one function per fixed port
 * count, so the loop length is known and no branch is taken at run time. Each table's entry i
 * handles i + 1 ports or routes, and variant maps a count onto that index. The route-run table of
 * AudioRoutesThenCommand is built the same way.
 */
#include "SynthCommandFunctions.h"

#include "SynthUnitBase.h"

#include <array>
#include <cmath>
#include <utility>

namespace tarvex::SynthCommandFunctions
{
namespace
{
    SynthUnitBase& unitOf (void* instanceData) noexcept { return *static_cast<SynthUnitBase*> (instanceData); }

    void clampPort (SynthUnitBase& unit, size_t k) noexcept
    {
        // Both channels of port k are held within +-outputLimit.
        unit.outputLeft[k] = std::clamp (unit.outputLeft[k], -outputLimit, outputLimit);
        unit.outputRight[k] = std::clamp (unit.outputRight[k], -outputLimit, outputLimit);
    }

    void trackPeak (SynthUnitBase& unit, size_t k) noexcept
    {
        // Takes the largest of the stored peak and both channels' magnitudes, so here a peak only
        // grows.
        unit.outputPeaks[k] = std::max ({ unit.outputPeaks[k], std::abs (unit.outputLeft[k]), std::abs (unit.outputRight[k]) });
    }

    void writeAudio (SynthUnitBase& unit, size_t k) noexcept
    {
        auto& ring = unit.audioHistory[k];
        // The ring advances first and returns the slot to write, and both channels share that
        // slot.
        const int i = ring.advanceWriteIndex();
        ring.channel0[i] = unit.outputLeft[k];
        ring.channel1[i] = unit.outputRight[k];
    }

    void writeModulation (SynthUnitBase& unit, size_t k) noexcept
    {
        auto& ring = unit.modulationHistory[k];
        // Modulation outputs are mono, so only channel0 of the ring is written.
        ring.channel0[ring.advanceWriteIndex()] = unit.modulationOutputs[k];
    }

    // One command per family and port count: the port loop has a fixed length and unrolls.
    template <void (*perPort) (SynthUnitBase&, size_t) noexcept, void (*... thenPerPort) (SynthUnitBase&, size_t) noexcept>
    struct ForPorts
    {
        template <int n>
        static void run (void* instanceData, const void*) noexcept
        {
            auto& unit = unitOf (instanceData);

            for (size_t k = 0; k < (size_t) n; ++k)
            {
                // Every step runs for port k before the next port starts, so a clamp-and-peak
                // command tracks the peak of the clamped value.
                perPort (unit, k);
                (thenPerPort (unit, k), ...);
            }
        }

        template <int... ns>
        static constexpr auto table (std::integer_sequence<int, ns...>) noexcept
        {
            // Entry i is run<i + 1>: with numClampVariants at 6 the table holds run<1> to run<6>,
            // and table[n - 1] handles n ports.
            return std::array<SynthCommandFunction, sizeof...(ns)> { &run<ns + 1>... };
        }
    };

    constexpr auto clampTable = ForPorts<clampPort>::table (std::make_integer_sequence<int, numClampVariants>());
    constexpr auto peakTable = ForPorts<trackPeak>::table (std::make_integer_sequence<int, numClampVariants>());
    constexpr auto clampAndPeakTable = ForPorts<clampPort, trackPeak>::table (std::make_integer_sequence<int, numClampVariants>());
    constexpr auto audioHistoryTable = ForPorts<writeAudio>::table (std::make_integer_sequence<int, SynthUnitBase::numPorts>());
    constexpr auto modulationHistoryTable = ForPorts<writeModulation>::table (std::make_integer_sequence<int, SynthUnitBase::numModulationOutputs>());

    // A count outside 1..size falls back to the 1-port variant.
    template <size_t size>
    SynthCommandFunction variant (const std::array<SynthCommandFunction, size>& table, int n) noexcept
    {
        // A count of 0 or 7 in a 6-entry table gives table[0], which handles port 1 only;
        // clampOutputs (7) leaves ports 2 to 7 unclamped.
        return n >= 1 && n <= (int) size ? table[(size_t) n - 1] : table[0];
    }
} // namespace

namespace
{
    template <int... ns>
    constexpr auto routeRunTable (std::integer_sequence<int, ns...>) noexcept
    {
        // As in ForPorts::table, entry i folds i + 1 routes, from 1 up to maxRoutes.
        return std::array<SynthCommandFunction, sizeof...(ns)> { &AudioRoutesThenCommand::run<ns + 1>... };
    }

    constexpr auto routeRuns = routeRunTable (std::make_integer_sequence<int, AudioRoutesThenCommand::maxRoutes>());
} // namespace

// forRoutes (3) gives run<3>, while 0 or any count above maxRoutes gives run<1>.
SynthCommandFunction AudioRoutesThenCommand::forRoutes (int numRoutes) noexcept { return variant (routeRuns, numRoutes); }

SynthCommandFunction clampOutputs (int numPorts) noexcept { return variant (clampTable, numPorts); }
SynthCommandFunction trackOutputPeaks (int numPorts) noexcept { return variant (peakTable, numPorts); }
SynthCommandFunction clampAndTrackOutputPeaks (int numPorts) noexcept { return variant (clampAndPeakTable, numPorts); }
SynthCommandFunction writeAudioHistory (int numPorts) noexcept { return variant (audioHistoryTable, numPorts); }
SynthCommandFunction writeModulationHistory (int numOutputs) noexcept { return variant (modulationHistoryTable, numOutputs); }
} // namespace tarvex::SynthCommandFunctions
