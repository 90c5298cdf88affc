#pragma once

#include "GraphEdge.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <vector>

namespace tarvex
{
class DataModelModTargetBase;
class DataModelUnitBase;
class RuntimeState;

// The results and scratch of one build, shared by the builder's stages: the registered units, the
// graph's edges and delay groups, the latencies, and the flags that tell later stages (and the
// take-over) what this build changes. Builder thread only, except that the take-over clears the
// flags while no build runs.
struct BuildRecord
{
    // Empties the lists and maps; the flags are kept (they are cleared by a take-over only).
    void clearUnits();

    // The take-over: every build flag back to clear.
    void clearFlags() noexcept;

    // Registers the working state's sources, devices and the runtime's buses, in that order, with
    // their latencies at the working engine rate, maps units and modulation targets by UUID,
    // copies the bus pointers and the voice envelope source into the staged state, and lists the
    // devices and sources added or removed since the staged (previous) build. Fails when a bus or
    // the document's AR source is missing.
    bool registerUnits (const RuntimeState& working, RuntimeState& staged);

    // Registers one unit: clears its build fields and files it by voice sharing and UUID.
    void registerUnit (DataModelUnitBase& unit, double engineRate);

    // Engine-rate samples as whole samples: halves go to the even neighbour, and values beyond the
    // int range saturate (the builder refuses such delays anyway).
    static int roundToSamples (double samples) noexcept
    {
        if (std::isnan (samples))
            return 0;

        constexpr double largest = std::numeric_limits<int>::max();
        return static_cast<int> (std::nearbyint (std::clamp (samples, -largest, largest)));
    }

    DataModelUnitBase* findUnit (const juce::Uuid& uuid) const;
    DataModelModTargetBase* findModTarget (const juce::Uuid& uuid) const;

    //==============================================================================
    bool rateChanged = false;
    bool unitsChanged = false;
    bool channelsChanged = false;
    bool latencyModeNeedsSilence = false;
    bool ringsResized = false;
    bool latencyChanged = false;

    double hostLatency = 0.0;   // host-rate samples
    double engineLatency = 0.0; // engine-rate samples

    std::vector<DataModelUnitBase*> sharedUnits, perVoiceUnits, allUnits;
    std::vector<DataModelUnitBase*> removedUnits, addedUnits;
    DataModelUnitBase* voiceEnvelopeSource = nullptr;
    std::vector<DataModelModTargetBase*> modTargets;
    std::vector<GraphEdge> edges;
    std::vector<int> delayGroups; // ascending, entry 0 is 0

    std::unordered_map<juce::Uuid, DataModelUnitBase*> unitsByUuid;
    std::unordered_map<juce::Uuid, DataModelUnitBase*> targetOwnersByUuid;
    std::unordered_map<juce::Uuid, DataModelModTargetBase*> targetsByUuid;

private:
    void listDifferences (const RuntimeState& working, const RuntimeState& staged);
};
} // namespace tarvex
