#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace tarvex
{
class DataModelUnitBase;

// The latency marking of the grid compiler: each unit's maximum input latency by the walk
//
//     mark (U): put U on the stack; for each predecessor P not on the stack: mark (P), then
//               U's maximum input latency = max (itself, P's maximum input latency + P's latency);
//               take U off the stack
//
// run for every unit in order, values kept from walk to walk. Walked literally, a graph of
// parallel paths is walked once per path. A unit none of whose ancestors (nor itself) lies on a
// cycle ends its first walk with its final value, the longest path into it, and no later walk can
// change that: it is walked once. Around cycles each further walk may raise the values again, so
// those units are walked literally, up to a bound of steps after which every unit is walked once.
class LatencyMarker
{
public:
    static constexpr std::int64_t maxLiteralSteps = 1 << 20;

    void markAll (const std::vector<DataModelUnitBase*>& units);

private:
    int indexOf (DataModelUnitBase* unit);
    void findCycles (int index);
    bool hasAcyclicAncestry (int index);
    void mark (DataModelUnitBase& unit);

    std::unordered_map<const DataModelUnitBase*, int> indices;
    std::vector<DataModelUnitBase*> nodes;

    // Strongly connected components (Tarjan), for which units lie on a cycle.
    std::vector<int> visitOrder, lowLink, componentStack;
    std::vector<bool> onComponentStack, onCycle;
    int nextVisit = 0;

    enum class Ancestry : std::uint8_t { unknown, acyclic, cyclic };
    std::vector<Ancestry> ancestry;

    std::int64_t steps = 0;
};
} // namespace tarvex
