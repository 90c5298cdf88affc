#pragma once

#include <cstdint>

namespace tarvex
{
// Whether rebuild request a was made at or after request b: request numbers wrap around.
inline bool isAtOrAfter (std::uint32_t a, std::uint32_t b) noexcept
{
    return static_cast<std::int32_t> (a - b) >= 0;
}

// The latency of a graph, in host-rate samples, and the rebuild request it was built for (0: no
// graph yet). Plain values, published and read as one.
struct GraphLatency
{
    int samples = 0;
    std::uint32_t request = 0;

    // Whether the graph was built for the request given or a later one.
    bool isBuiltFor (std::uint32_t otherRequest) const noexcept { return request != 0 && isAtOrAfter (request, otherRequest); }

    bool operator== (const GraphLatency&) const = default;
};

// What became of the builds: the graph playing now (or about to, while nothing plays), and the
// last request whose build ended without a graph (refused or failed; 0 for none yet). A build
// dropped for a later request ends with that request's.
struct BuildReport
{
    GraphLatency playing;
    std::uint32_t lastUnbuilt = 0;

    // Whether a build for the request given or a later one ended without a graph.
    bool endedUnbuilt (std::uint32_t request) const noexcept { return lastUnbuilt != 0 && isAtOrAfter (lastUnbuilt, request); }
};
} // namespace tarvex
