/*
 * Computes each unit's maximum input latency by the walk the header describes, keeping its
 * progress in each unit's buildRecord. markAll runs in three passes. First it gives every unit and
 * every predecessor reached from one a dense index. Then a strongly connected component search
 * flags the units that lie on a cycle. Last it walks each given unit. A walk uses onStack to skip
 * edges that close a cycle, and latencyMarked to stop further walks once a value is final or the
 * step bound is passed.
 */
#include "LatencyMarker.h"

#include "datamodel/DataModelUnitBase.h"

#include <algorithm>

namespace tarvex
{
void LatencyMarker::markAll (const std::vector<DataModelUnitBase*>& units)
{
    for (auto* unit : units)
        indexOf (unit);

    // Predecessors join as they are found; the list grows behind the loop.
    for (size_t i = 0; i < nodes.size(); ++i)
        for (auto* predecessor : nodes[i]->buildRecord.predecessors)
            indexOf (predecessor);

    const auto count = nodes.size();
    // The per-node arrays are sized only after the list has stopped growing, so every index handed
    // out is in range.
    visitOrder.assign (count, -1);
    lowLink.assign (count, 0);
    onComponentStack.assign (count, false);
    onCycle.assign (count, false);
    ancestry.assign (count, Ancestry::unknown);

    for (size_t i = 0; i < count; ++i)
        if (visitOrder[i] < 0)
            findCycles ((int) i);

    for (auto* unit : units)
        mark (*unit);
}

// A unit seen again keeps the index it got first, so duplicates in the list or among predecessors
// add no node.
int LatencyMarker::indexOf (DataModelUnitBase* unit)
{
    const auto [entry, added] = indices.try_emplace (unit, (int) nodes.size());

    if (added)
        nodes.push_back (unit);

    return entry->second;
}

void LatencyMarker::findCycles (int index)
{
    const auto i = (size_t) index;
    visitOrder[i] = lowLink[i] = nextVisit++;
    componentStack.push_back (index);
    onComponentStack[i] = true;

    for (auto* predecessor : nodes[i]->buildRecord.predecessors)
    {
        const auto p = (size_t) indices.at (predecessor);

        if (p == i)
        {
            onCycle[i] = true; // a unit that modulates itself
        }
        else if (visitOrder[p] < 0)
        {
            findCycles ((int) p);
            lowLink[i] = std::min (lowLink[i], lowLink[p]);
        }
        else if (onComponentStack[p])
        {
            lowLink[i] = std::min (lowLink[i], visitOrder[p]);
        }
    }

    // A lowLink below its own visit order means this node reaches an earlier one still on the
    // stack, so it belongs to that node's component and is popped with it.
    if (lowLink[i] != visitOrder[i])
        return;

    // The root of a component: more than one unit in it means they lie on a cycle.
    const auto root = std::find (componentStack.begin(), componentStack.end(), index);
    // Example: stack [2, 5, 7] with root 5 gives a distance of 2, so units 5 and 7 are flagged. A
    // lone root stays unflagged unless it had a self edge.
    const bool cyclic = std::distance (root, componentStack.end()) > 1;

    for (auto member = root; member != componentStack.end(); ++member)
    {
        onComponentStack[(size_t) *member] = false;
        onCycle[(size_t) *member] = onCycle[(size_t) *member] || cyclic;
    }

    componentStack.erase (root, componentStack.end());
}

bool LatencyMarker::hasAcyclicAncestry (int index)
{
    auto& state = ancestry[(size_t) index];

    // Each answer is stored, so a unit shared by many paths is evaluated once.
    if (state == Ancestry::unknown)
    {
        // A unit off every cycle has ancestors off every cycle through which it could be reached
        // again, so this recursion ends.
        const auto& predecessors = nodes[(size_t) index]->buildRecord.predecessors;
        const bool acyclic = ! onCycle[(size_t) index]
                          && std::all_of (predecessors.begin(), predecessors.end(),
                                          [this] (DataModelUnitBase* p) { return hasAcyclicAncestry (indices.at (p)); });
        state = acyclic ? Ancestry::acyclic : Ancestry::cyclic;
    }

    return state == Ancestry::acyclic;
}

void LatencyMarker::mark (DataModelUnitBase& unit)
{
    auto& fields = unit.buildRecord;

    if (fields.latencyMarked)
        return;

    ++steps;
    fields.onStack = true;

    for (auto* predecessor : fields.predecessors)
    {
        const auto& from = predecessor->buildRecord;

        if (from.onStack)
            continue; // the edge closes a cycle

        mark (*predecessor);
        // A predecessor skipped because it is on the stack adds nothing on this walk; a later walk
        // of this unit picks it up.
        fields.maxInputLatency = std::max (fields.maxInputLatency, from.maxInputLatency + from.latency);
    }

    fields.onStack = false;
    // A unit stays unmarked, and is walked again by the next call, only while it or an ancestor
    // lies on a cycle and the total steps stay within maxLiteralSteps.
    fields.latencyMarked = steps > maxLiteralSteps || hasAcyclicAncestry (indices.at (&unit));
}
} // namespace tarvex
