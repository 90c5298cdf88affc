#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace tarvex
{
class DataModelUnitBase;

// The runtime builder's working fields of one document unit. Only the builder thread reads and
// writes them, while it builds; it clears them when it registers the unit for a build.
struct UnitBuildRecord
{
    std::uint8_t previousBuildMark = 0;
    std::uint8_t newUnitMark = 0;
    int indexBase = 0;
    std::vector<DataModelUnitBase*> predecessors;
    std::vector<int> outgoingEdges;
    std::vector<int> incomingEdges;
    int numOutputPorts = 0;
    int numInputPorts = 0;
    bool hasDelayedAudioOutputs = false;
    bool hasDelayedModulationOutputs = false;
    bool onStack = false;
    std::array<double, 8> audioPortDelays {};      // engine-rate samples
    std::array<double, 4> modulationOutputDelays {}; // engine-rate samples
    double latency = 0.0;                          // engine-rate samples
    double maxInputLatency = 0.0;
    int delayGroup = 0;
    bool emitted = false;

    // The maximum input latency is final: marking the unit again would only repeat the same walk.
    bool latencyMarked = false;

    // Back to the state at construction, keeping the lists' storage and the index base: the
    // builder sets that when it collects the units, before it registers them.
    void clear() noexcept
    {
        previousBuildMark = newUnitMark = 0;
        predecessors.clear();
        outgoingEdges.clear();
        incomingEdges.clear();
        numOutputPorts = numInputPorts = 0;
        hasDelayedAudioOutputs = hasDelayedModulationOutputs = onStack = emitted = latencyMarked = false;
        audioPortDelays.fill (0.0);
        modulationOutputDelays.fill (0.0);
        latency = maxInputLatency = 0.0;
        delayGroup = 0;
    }
};
} // namespace tarvex
