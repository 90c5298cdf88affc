#pragma once

#include "runtime/GraphLatency.h"

#include <atomic>
#include <cstdint>
#include <optional>

namespace quorvane
{
// Decides the latency the host is told: the one place that does. Its inputs are plain values (a
// restore and its latency, changes applied, a prepare at a new rate, the engine's reports of the
// graph that plays and of builds that ended without one); each input answers with the latency to
// tell the host now, or nothing when the host is to hear nothing.
//
// The engine's latency is told as it changes, except while a hold stands. A restore holds its
// settings' latency at the rate the plug-in runs at; a prepare at a new rate holds the settings'
// latency at that rate. Until the engine plays a graph built for the hold's request or a later
// one, the graph it reports is from before (the one still playing while the new one is built, one
// built earlier and taken over late, one built for another rate): telling the host of it would
// take the host back to an earlier latency. The hold ends when the engine reports that graph,
// which is told then even when the engine saw no change in its latency, or a build for that
// request or a later one that ended without a graph (refused or failed), when the latency of the
// graph that plays on is told. An instance that never builds again holds for good, at no cost.
//
// A restore counts itself in once its changes are in the document or queued for it. Whoever
// applies queued changes says how many restores had counted in before it took them, and the
// engine's last rebuild request after it applied them: a graph built for that request or a later
// one holds every such restore.
//
// Not thread-safe: the processor keeps it under its lock. told() may be read on any thread.
class ToldLatency
{
public:
    using BuildReport = tarvex::BuildReport;
    using Answer = std::optional<int>;

    // A restore's changes are in the document or queued for it; its settings have this latency.
    Answer restored (int latency);

    // How many restores have counted in; for an application of queued changes taken after this.
    std::uint32_t restoresBegun() const noexcept { return begun; }

    // Queued changes taken after restoresBegun() gave `restores` are applied; the engine's last
    // rebuild request is now `request`, and `engine` what became of its builds.
    Answer changesApplied (std::uint32_t restores, std::uint32_t request, const BuildReport& engine);

    // A prepare at another rate than the last one, or while a hold stands: the settings have this
    // latency at the new rate; the engine's last request is now `request`.
    Answer prepared (int latency, std::uint32_t request, const BuildReport& engine);

    // The engine's latency changed (its latency callback).
    Answer engineLatencyChanged (int latency);

    // The engine's report of what became of its builds.
    Answer buildsReported (const BuildReport& engine);

    bool isHolding() const noexcept { return holding; }

    // The latency told last; any thread.
    int told() const noexcept { return toldLatency.load(); }

private:
    Answer tell (int latency);
    Answer settle (const BuildReport& engine);
    void holdUntil (std::uint32_t request);

    std::atomic<int> toldLatency { 0 };
    bool holding = false;
    std::uint32_t begun = 0, applied = 0; // restores counted in, and brought into the document
    std::uint32_t holdRequest = 0;       // the hold ends with this request's graph or a later one
};
} // namespace quorvane
