#pragma once

#include "SynthCommand.h"
#include "datamodel/CommittedValue.h"
#include "units/dsp/HistoryRingBuffer.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <tuple>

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
    struct AudioRoutesThenCommand : RouteRecord
    {
        static constexpr int maxRoutes = 8;

        struct Route
        {
            const float* sourceLeft;
            const float* sourceRight;
            float* destinationLeft;
            float* destinationRight;
        };

        template <int numRoutes>
        static void run (void* data, const void* args)
        {
            const auto& fused = *static_cast<const AudioRoutesThenCommand*> (data);

            for (size_t i = 0; i < (size_t) numRoutes; ++i)
            {
                const auto& route = fused.routes[i];
                *route.destinationLeft += *route.sourceLeft;
                *route.destinationRight += *route.sourceRight;
            }

            fused.next.function (fused.next.instanceData, args);
        }

        // The function for a run of numRoutes (1 .. maxRoutes) routes.
        static SynthCommandFunction forRoutes (int numRoutes) noexcept;

        std::array<Route, maxRoutes> routes {};
        int numRoutes = 0;
        SynthCommand next;
    };

    //==============================================================================
    // Adds the product of its factors into a modulation target's sum.
    template <typename... Factors>
    struct ModulationRoute : RouteRecord
    {
        ModulationRoute (float* sum, Factors... f) noexcept : targetSum (sum), factors (f...) {}

        static void run (void* data, const void*) noexcept
        {
            const auto& route = *static_cast<const ModulationRoute*> (data);
            *route.targetSum += std::apply ([] (const auto&... factor) noexcept { return (factor.read() * ...); }, route.factors);
        }

        float* targetSum;
        std::tuple<Factors...> factors;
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
