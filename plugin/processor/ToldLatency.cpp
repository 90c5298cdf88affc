#include "ToldLatency.h"

namespace quorvane
{
ToldLatency::Answer ToldLatency::restored (int latency)
{
    restoring = restoring > 0 ? restoring - 1 : 0;
    ++begun;
    holding = true;
    return tell (latency);
}

ToldLatency::Answer ToldLatency::changesApplied (std::uint32_t changes, std::uint32_t request, const BuildReport& engine, std::optional<int> settings)
{
    // An application that ran beside a later one and reports after it brings in nothing new.
    if (changes != applied && tarvex::isAtOrAfter (changes, applied))
    {
        applied = changes;
        holdUntil (request);
    }

    if (! holding)
        return {};
    return settleOrTell (engine, settings);
}

ToldLatency::Answer ToldLatency::rateSetUp (std::optional<int> latency)
{
    awaitingPrepare = true;
    if (! latency.has_value())
        return {};

    holding = true;
    return tell (*latency);
}

ToldLatency::Answer ToldLatency::prepared (std::optional<int> latency, std::uint32_t request, const BuildReport& engine)
{
    awaitingPrepare = false;
    if (latency.has_value())
        holding = true;
    if (! holding)
        return {};

    holdUntil (request);
    // Offline, or with no rebuild to wait for, the graph for the request may be playing already.
    return settleOrTell (engine, latency);
}

ToldLatency::Answer ToldLatency::engineLatencyChanged (int latency)
{
    if (holding)
        return {};
    return tell (latency);
}

ToldLatency::Answer ToldLatency::buildsReported (const BuildReport& engine)
{
    if (holding)
        return settleOrTell (engine, {});
    return tell (engine.playing.samples);
}

ToldLatency::Answer ToldLatency::tell (int latency)
{
    if (latency == toldLatency.exchange (latency))
        return {};
    return latency;
}

ToldLatency::Answer ToldLatency::settleOrTell (const BuildReport& engine, std::optional<int> settings)
{
    if (canSettle (engine))
    {
        holding = false;
        return tell (engine.playing.samples);
    }
    return settings.has_value() ? tell (*settings) : Answer();
}

bool ToldLatency::canSettle (const BuildReport& engine) const noexcept
{
    // Every change begun must be in the document first, every restore's settings written, and a
    // rate set up asked of the engine: the request of each is not known yet.
    if (! holding || applied != begun || awaitingPrepare || restoring != 0)
        return false;

    // Changes that asked for no build hold on to a request whose build may have ended already.
    return engine.playing.isBuiltFor (holdRequest) || engine.endedUnbuilt (holdRequest);
}

void ToldLatency::holdUntil (std::uint32_t request)
{
    // Requests only grow: the later of the two holds every change made by either.
    if (holdRequest == 0 || tarvex::isAtOrAfter (request, holdRequest))
        holdRequest = request;
}
} // namespace quorvane
