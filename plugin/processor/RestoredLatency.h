#pragma once

#include "runtime/Runtime.h"

#include <cstdint>

namespace quorvane
{
// The latency a restore tells the host of stands until the engine plays a graph built for the
// restored document. Until then the engine's latency is that of a graph from before the restore:
// the one still playing while the restored document is built, or one built earlier and taken
// over late. Telling the host of it would take the host back to an older state's latency.
//
// A restore counts itself in once its changes are in the document or queued for it. Whoever
// applies queued changes notes how many restores had counted in before it took them, and the
// engine's last rebuild request after it applied them: a graph built for that request or a later
// one is built from every such restore. Not thread-safe: the processor keeps it under its latency
// lock.
class RestoredLatency
{
public:
    // A restore's changes are in the document or queued for it; its latency stands from now on.
    void begin() noexcept { ++begun; }

    // How many restores have counted in; for an application of queued changes taken after this.
    std::uint32_t restoresBegun() const noexcept { return begun; }

    // Queued changes taken after restoresBegun() gave `restores` are applied, and the engine's
    // last rebuild request is now `request`.
    void changesApplied (std::uint32_t restores, std::uint32_t request) noexcept
    {
        if (restores == applied)
            return;
        applied = restores;
        lastRequest = request;
    }

    bool isHolding() const noexcept { return settled != begun; }

    // Whether the engine's latency may be told now: nothing is held, or the graph is built for
    // every restore begun, which ends the hold.
    bool release (const tarvex::Runtime::GraphLatency& graph) noexcept
    {
        if (! isHolding())
            return true;
        if (applied != begun || ! graph.isBuiltFor (lastRequest))
            return false;
        settled = begun;
        return true;
    }

private:
    std::uint32_t begun = 0, applied = 0, settled = 0, lastRequest = 0;
};
} // namespace quorvane
