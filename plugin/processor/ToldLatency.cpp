#include "ToldLatency.h"

namespace quorvane
{
ToldLatency::Answer ToldLatency::restored (int latency)
{
    ++begun;
    holding = true;
    return tell (latency);
}

ToldLatency::Answer ToldLatency::changesApplied (std::uint32_t restores, std::uint32_t request, GraphLatency playing)
{
    // An application that brought in no restore the hold waits for changes nothing; one that ran
    // beside a later one and reports after it brings in nothing new.
    if (restores == applied || ! tarvex::isAtOrAfter (restores, applied))
        return {};

    applied = restores;
    holdUntil (request);
    return settle (playing, 0);
}

ToldLatency::Answer ToldLatency::prepared (int latency, std::uint32_t request, GraphLatency playing)
{
    holding = true;
    holdUntil (request);
    const auto answer = tell (latency);
    // Offline, or with no rebuild to wait for, the graph for the request may be playing already.
    const auto settled = settle (playing, 0);
    return settled.has_value() ? settled : answer;
}

ToldLatency::Answer ToldLatency::engineLatencyChanged (int latency)
{
    if (holding)
        return {};
    return tell (latency);
}

ToldLatency::Answer ToldLatency::buildsReported (GraphLatency playing, std::uint32_t lastUnbuilt)
{
    if (holding)
        return settle (playing, lastUnbuilt);
    return tell (playing.samples);
}

ToldLatency::Answer ToldLatency::tell (int latency)
{
    if (latency == toldLatency.exchange (latency))
        return {};
    return latency;
}

ToldLatency::Answer ToldLatency::settle (GraphLatency playing, std::uint32_t lastUnbuilt)
{
    // Every restore begun must be in the document first: the request of one still queued is not
    // known yet.
    if (! holding || applied != begun)
        return {};

    const bool unbuilt = lastUnbuilt != 0 && tarvex::isAtOrAfter (lastUnbuilt, holdRequest);
    if (! playing.isBuiltFor (holdRequest) && ! unbuilt)
        return {};

    holding = false;
    return tell (playing.samples);
}

void ToldLatency::holdUntil (std::uint32_t request)
{
    // Requests only grow: the later of the two holds every change made by either.
    if (holdRequest == 0 || tarvex::isAtOrAfter (request, holdRequest))
        holdRequest = request;
}
} // namespace quorvane
