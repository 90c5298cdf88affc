#pragma once

#include "SynthCommand.h"
#include "SynthUnitBase.h"
#include "datamodel/CommittedValue.h"
#include "units/dsp/HistoryRingBuffer.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstddef>
#include <array>
#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>

namespace tarvex
{
// The commands of a list that are not a receiver's own operations: the unit-level housekeeping
// (output clamping, peak tracking, history writes), whose instance data is the unit, and the routes
// between units, whose instance data is a small reference-counted record of raw pointers into the
// units' members. Every kind and port count is its own function, chosen when the list is built, so
// running a command never branches on what it is.
namespace SynthCommandFunctions
{
    //==============================================================================
    // Unit-level families. Clamp and peak variants exist for 1..6 ports and any other count gets
    // the 1-port variant; history writes cover 1..8 audio ports or 1..4 modulation outputs.
    SynthCommandFunction clampOutputs (int numPorts) noexcept;
    SynthCommandFunction trackOutputPeaks (int numPorts) noexcept;
    SynthCommandFunction clampAndTrackOutputPeaks (int numPorts) noexcept;
    SynthCommandFunction writeAudioHistory (int numPorts) noexcept;
    SynthCommandFunction writeModulationHistory (int numOutputs) noexcept;

    // Outputs are clamped to +-outputLimit, which keeps a runaway unit from blowing up the graph.
    constexpr float outputLimit = 16.0f;
    constexpr int numClampVariants = 6;

    //==============================================================================
    // The base of every route record: the list that holds the command keeps the record alive.
    struct RouteRecord : juce::ReferenceCountedObject
    {
        using Ptr = juce::ReferenceCountedObjectPtr<RouteRecord>;
    };

    // One factor of a route: the current value of an output, a sample from a history ring written
    // `delay` writes ago, or a modulation assignment's committed amount.
    struct Direct
    {
        const float* value;
        float read() const noexcept { return *value; }
    };

    struct Delayed
    {
        const HistoryRingBuffer* ring;
        std::int32_t delay;
        float read() const noexcept { return ring->channel0[ring->readIndex (delay)]; }
    };

    struct Amount
    {
        const CommittedValue<float>* amount;
        float read() const noexcept { return amount->get(); }
    };

    // A stereo source: an output port now, or its history ring `delay` writes ago.
    struct StereoDirect
    {
        const float* left;
        const float* right;
        float readLeft() const noexcept { return *left; }
        float readRight() const noexcept { return *right; }
    };

    struct StereoDelayed
    {
        const HistoryRingBuffer* ring;
        std::int32_t delay;
        float readLeft() const noexcept { return ring->channel0[ring->readIndex (delay)]; }
        float readRight() const noexcept { return ring->channel1[ring->readIndex (delay)]; }
    };

    // An input peak follows the largest output peak routed into it.
    struct PeakLink
    {
        const float* sourcePeak;
        float* destinationPeak;
        void apply() const noexcept { *destinationPeak = std::max (*sourcePeak, *destinationPeak); }
    };

    struct NoPeakLink
    {
        void apply() const noexcept {}
    };

    //==============================================================================
    // Adds a stereo source into a unit's input accumulator pair, carrying the peak along or not.
    template <typename Source, typename Peaks>
    struct AudioRoute : RouteRecord
    {
        AudioRoute (Peaks p, Source s, float* left, float* right) noexcept
            : peaks (p), source (s), destinationLeft (left), destinationRight (right) {}

        static void run (void* data, const void*) noexcept
        {
            const auto& route = *static_cast<const AudioRoute*> (data);
            route.peaks.apply();
            *route.destinationLeft += route.source.readLeft();
            *route.destinationRight += route.source.readRight();
        }

        [[no_unique_address]] Peaks peaks;
        Source source;
        float* destinationLeft;
        float* destinationRight;
    };

    namespace RouteUnitAudioOutputs
    {
        using InstanceData = AudioRoute<StereoDirect, NoPeakLink>;
    }
    namespace RouteUnitAudioOutputsDelayed
    {
        using InstanceData = AudioRoute<StereoDelayed, NoPeakLink>;
    }
    namespace RouteUnitAudioOutputsAndPeaks
    {
        using InstanceData = AudioRoute<StereoDirect, PeakLink>;
    }
    namespace RouteUnitAudioOutputsAndPeaksDelayed
    {
        using InstanceData = AudioRoute<StereoDelayed, PeakLink>;
    }

    //==============================================================================
    // A run of plain audio routes and the command that follows them, as one command: the same
    // additions in the same order, with one step of the list walk per run instead of per route.
    // Each run length has its own function, so the additions unroll.
    //
    // A unit's right-channel ports lie one port array after its left ones (outputRight after
    // outputLeft, inputRight after inputLeft), so a route keeps only its left pair and finds the
    // right one at channelDistance bytes: two pointer loads per route fewer. The list folds only
    // routes whose ports lie so.
    struct AudioRoutesThenCommand : RouteRecord
    {
        static constexpr int maxRoutes = 8;
        static constexpr std::ptrdiff_t channelDistance = sizeof (float) * SynthUnitBase::numPorts;

        struct Route
        {
            const float* sourceLeft;
            float* destinationLeft;

            const float* sourceRight() const noexcept { return rightOf (sourceLeft); }
            float* destinationRight() const noexcept { return rightOf (destinationLeft); }
        };

        // Whether a route between these ports can be kept as its left pair.
        static bool canFold (const float* sourceLeft, const float* sourceRight, const float* destinationLeft,
                             const float* destinationRight) noexcept
        {
            return rightOf (sourceLeft) == sourceRight && rightOf (destinationLeft) == destinationRight;
        }

        template <int numRoutes>
        static void run (void* data, const void* args)
        {
            const auto& fused = *static_cast<const AudioRoutesThenCommand*> (data);

            for (size_t i = 0; i < (size_t) numRoutes; ++i)
            {
                const auto& route = fused.routes[i];
                *route.destinationLeft += *route.sourceLeft;
                *route.destinationRight() += *route.sourceRight();
            }

            fused.next.function (fused.next.instanceData, args);
        }

        // The function for a run of numRoutes (1 .. maxRoutes) routes.
        static SynthCommandFunction forRoutes (int numRoutes) noexcept;

        std::array<Route, maxRoutes> routes {};
        int numRoutes = 0;
        SynthCommand next;

    private:
        template <typename Float>
        static Float* rightOf (Float* left) noexcept
        {
            using Byte = std::conditional_t<std::is_const_v<Float>, const std::byte, std::byte>;
            return reinterpret_cast<Float*> (reinterpret_cast<Byte*> (left) + channelDistance);
        }
    };

    //==============================================================================
    // Adds the product of its factors into a modulation target's sum.
    template <typename... Factors>
    struct ModulationRoute : RouteRecord
    {
        using FactorList = std::tuple<Factors...>;

        ModulationRoute (float* sum, Factors... f) noexcept : targetSum (sum), factors (f...) {}

        // The addition of one route, also made by the runs folded into the command after them.
        static void add (float* sum, const FactorList& factorList) noexcept
        {
            *sum += std::apply ([] (const auto&... factor) noexcept { return (factor.read() * ...); }, factorList);
        }

        static void run (void* data, const void*) noexcept
        {
            const auto& route = *static_cast<const ModulationRoute*> (data);
            add (route.targetSum, route.factors);
        }

        float* targetSum;
        FactorList factors;
    };

    // A run of modulation routes of one kind and the command that follows them, as one command:
    // as AudioRoutesThenCommand does for audio routes, the same additions in the same order.
    template <typename... Factors>
    struct ModulationRoutesThenCommand : RouteRecord
    {
        using Single = ModulationRoute<Factors...>;
        static constexpr int maxRoutes = 4;

        struct Route
        {
            float* targetSum = nullptr;
            typename Single::FactorList factors {};
        };

        // Not noexcept, like the command it hands over to: the call after the routes stays a jump.
        template <int numRoutes>
        static void run (void* data, const void* args)
        {
            const auto& fused = *static_cast<const ModulationRoutesThenCommand*> (data);

            for (size_t i = 0; i < (size_t) numRoutes; ++i)
                Single::add (fused.routes[i].targetSum, fused.routes[i].factors);

            fused.next.function (fused.next.instanceData, args);
        }

        // The function for a run of numRoutes (1 .. maxRoutes) routes; any other count gets the 1-route one.
        static SynthCommandFunction forRoutes (int numRoutes) noexcept
        {
            static constexpr auto table = [] <int... ns> (std::integer_sequence<int, ns...>)
            {
                return std::array<SynthCommandFunction, sizeof...(ns)> { &run<ns + 1>... };
            } (std::make_integer_sequence<int, maxRoutes>());

            return numRoutes >= 1 && numRoutes <= maxRoutes ? table[(size_t) numRoutes - 1] : table[0];
        }

        std::array<Route, maxRoutes> routes {};
        int numRoutes = 0;
        SynthCommand next;
    };

    // A folded run of one kind of modulation routes whose next command was a folded run of another
    // kind, as one command: both runs' additions in the same order, then the second run's next
    // command, with one jump fewer.
    template <typename FirstRun, typename SecondRun>
    struct TwoModulationRunsThenCommand : RouteRecord
    {
        template <int numFirst, int numSecond>
        static void run (void* data, const void* args)
        {
            const auto& fused = *static_cast<const TwoModulationRunsThenCommand*> (data);

            for (size_t i = 0; i < (size_t) numFirst; ++i)
                FirstRun::Single::add (fused.first[i].targetSum, fused.first[i].factors);

            for (size_t i = 0; i < (size_t) numSecond; ++i)
                SecondRun::Single::add (fused.second[i].targetSum, fused.second[i].factors);

            fused.next.function (fused.next.instanceData, args);
        }

        // The function for runs of numFirst and numSecond routes (each 1 .. its run's maxRoutes).
        static SynthCommandFunction forRoutes (int numFirst, int numSecond) noexcept
        {
            static constexpr auto table = [] <int... ks> (std::integer_sequence<int, ks...>)
            {
                return std::array<SynthCommandFunction, sizeof...(ks)> { &run<ks / SecondRun::maxRoutes + 1, ks % SecondRun::maxRoutes + 1>... };
            } (std::make_integer_sequence<int, FirstRun::maxRoutes * SecondRun::maxRoutes>());

            return table[(size_t) ((numFirst - 1) * SecondRun::maxRoutes + numSecond - 1)];
        }

        std::array<typename FirstRun::Route, FirstRun::maxRoutes> first {};
        std::array<typename SecondRun::Route, SecondRun::maxRoutes> second {};
        SynthCommand next;
    };

    namespace RouteModulation
    {
        using InstanceDataSingle = ModulationRoute<Direct>;
        using InstanceDataSingleAmt = ModulationRoute<Direct, Amount>;
        using InstanceDataSingleDly = ModulationRoute<Delayed>;
        using InstanceDataSingleDlyAmt = ModulationRoute<Delayed, Amount>;
        using InstanceDataDual = ModulationRoute<Direct, Direct>;
        using InstanceDataDualAmt = ModulationRoute<Direct, Direct, Amount>;
        using InstanceDataDualDly1 = ModulationRoute<Delayed, Direct>;
        using InstanceDataDualDly1Amt = ModulationRoute<Delayed, Direct, Amount>;
        using InstanceDataDualDly2 = ModulationRoute<Delayed, Delayed>;
        using InstanceDataDualDly2Amt = ModulationRoute<Delayed, Delayed, Amount>;
    }
} // namespace SynthCommandFunctions
} // namespace tarvex
