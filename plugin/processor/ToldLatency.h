#pragma once

#include "runtime/GraphLatency.h"

#include <atomic>
#include <cstdint>
#include <optional>

namespace quorvane
{
// Decides the latency the host is told: the one place that does. Its inputs are plain values (a
// restore and its latency, a private setting changed, changes applied, a rate set up, a prepare,
// the engine's reports of the graph that plays and of builds that ended without one); each input
// answers with the latency to tell the host now, or nothing when the host is to hear nothing.
//
// The engine's latency is told as it changes, except while a hold stands. A hold tells the latency
// of the settings the plug-in has now at the host's rate, measured by the caller, and is told it
// again whenever either changes. It begins with a restore, with a rate set up or prepared that the
// engine's graph was not built at, and with a prepare whose settings' graph is not the one playing
// (settings changed while inactive). Until the engine plays a graph built for the hold's request
// or a later one, the graph it reports is from before (the one still playing while the new one is
// built, one built earlier and taken over late, one built for another rate): telling the host of
// it would take the host back to an earlier latency. The hold ends when the engine reports that
// graph, which is told then even when the engine saw no change in its latency, or a build for that
// request or a later one that ended without a graph (refused or failed), when the latency of the
// graph that plays on is told. A rate set up holds until a prepare has asked the engine for it. An
// instance that never builds again holds for good, at no cost.
//
// While a restore writes its settings one by one, the settings are none that will play: nothing
// measured on them is told, and no hold ends, until the restore itself decides with all of them.
//
// Restores and changes of private settings count themselves in once they are in the document or
// queued for it. Whoever applies queued changes says how many had counted in before it took them,
// and the engine's last rebuild request after it applied them: a graph built for that request or a
// later one holds every such change.
//
// Not thread-safe: the processor keeps it under its lock. told() may be read on any thread.
class ToldLatency
{
public:
    using BuildReport = tarvex::BuildReport;
    using Answer = std::optional<int>;

    // A restore is about to write its settings, and has written them: its changes are in the
    // document or queued for it, and its settings have this latency.
    void restoreBegins() noexcept { ++restoring; }
    Answer restored (int latency);

    // Whether a restore is writing its settings: what they have now is not to be measured.
    bool isRestoring() const noexcept { return restoring != 0; }

    // A private setting the latency depends on changed; its change is in the document or queued.
    void settingChanged() noexcept { ++begun; }

    // How many restores and setting changes have counted in; for an application of queued changes
    // taken after this. Whether some have not been applied yet.
    std::uint32_t changesBegun() const noexcept { return begun; }
    bool hasChangesToApply() const noexcept { return begun != applied; }

    // Queued changes taken after changesBegun() gave `changes` are applied; the engine's last
    // rebuild request is now `request`, and `engine` what became of its builds. While a hold
    // stands, `settings` is the settings' latency now (the caller measures it only then).
    Answer changesApplied (std::uint32_t changes, std::uint32_t request, const BuildReport& engine, std::optional<int> settings = {});

    // The host set up processing at a rate the engine is not prepared at; the settings have this
    // latency there (nothing at a rate no graph is built at).
    Answer rateSetUp (std::optional<int> latency);

    // The engine is prepared at the host's rate (or the host set up the rate it is prepared at)
    // and its last request is now `request`. The settings' latency is given at a new rate, while
    // a hold stands, or when the graph playing is not built for the request; it is held then.
    Answer prepared (std::optional<int> latency, std::uint32_t request, const BuildReport& engine);

    // The engine's latency changed (its latency callback).
    Answer engineLatencyChanged (int latency);

    // The engine's report of what became of its builds.
    Answer buildsReported (const BuildReport& engine);

    bool isHolding() const noexcept { return holding; }

    // The latency told last; any thread.
    int told() const noexcept { return toldLatency.load(); }

private:
    Answer tell (int latency);
    // While holding: the graph that plays when the hold is over, else the settings' latency.
    Answer settleOrTell (const BuildReport& engine, std::optional<int> settings);
    bool canSettle (const BuildReport& engine) const noexcept;
    void holdUntil (std::uint32_t request);

    std::atomic<int> toldLatency { 0 };
    bool holding = false;
    bool awaitingPrepare = false;        // a rate set up that no prepare has asked the engine for
    int restoring = 0;                   // restores writing their settings
    std::uint32_t begun = 0, applied = 0; // changes counted in, and brought into the document
    std::uint32_t holdRequest = 0;       // the hold ends with this request's graph or a later one
};
} // namespace quorvane
