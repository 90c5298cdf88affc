#include "ToldLatency.h"

namespace quorvane
{
ToldLatency::Answer ToldLatency::restored (int latency)
{
    ++begun;
    holding = true;
    return tell (latency);
}

ToldLatency::Answer ToldLatency::changesApplied (std::uint32_t restores, std::uint32_t request, const BuildReport& engine)
{
    // An application that brought in no restore the hold waits for changes nothing; one that ran
    // beside a later one and reports after it brings in nothing new.
    if (restores == applied || ! tarvex::isAtOrAfter (restores, applied))
        return {};

    applied = restores;
    holdUntil (request);
    return settle (engine);
}

ToldLatency::Answer ToldLatency::prepared (int latency, std::uint32_t request, const BuildReport& engine)
{
    holding = true;
    holdUntil (request);
    const auto answer = tell (latency);
    // Offline, or with no rebuild to wait for, the graph for the request may be playing already.
    const auto settled = settle (engine);
    return settled.has_value() ? settled : answer;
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
        return settle (engine);
    return tell (engine.playing.samples);
}

ToldLatency::Answer ToldLatency::tell (int latency)
{
    if (latency == toldLatency.exchange (latency))
        return {};
    return latency;
}

ToldLatency::Answer ToldLatency::settle (const BuildReport& engine)
{
    // Every restore begun must be in the document first: the request of one still queued is not
    // known yet.
    if (! holding || applied != begun)
        return {};

    // Changes that asked for no build hold on to a request whose build may have ended already.
    if (! engine.playing.isBuiltFor (holdRequest) && ! engine.endedUnbuilt (holdRequest))
        return {};

    holding = false;
    return tell (engine.playing.samples);
}

void ToldLatency::holdUntil (std::uint32_t request)
{
    // Requests only grow: the later of the two holds every change made by either.
    if (holdRequest == 0 || tarvex::isAtOrAfter (request, holdRequest))
        holdRequest = request;
}
} // namespace quorvane
