#pragma once

namespace tarvex
{
// What a unit's audio port is wired to, as a unit answers per port index 0..7. The grid compiler
// turns codes 1..6 into routes between grid neighbours and 7..13 into routes to and from the
// runtime's bus units; any other value connects nothing.
namespace PortConnection
{
    enum : int
    {
        none = 0,
        firstGridPort = 1,   // port index + 1
        lastGridPort = 6,
        main = 7,            // input: the plug-in's input; output: its output (the voice bus when polyphonic)
        sideChainInput = 8,
        firstMixBus = 9,     // mix buses 1..4, the buses of the tap devices and follower inputs
        lastMixBus = 12,
        auditionOutput = 13
    };

    constexpr int gridPort (int portIndex) noexcept { return firstGridPort + portIndex; }
    constexpr int mixBus (int busIndex) noexcept { return firstMixBus + busIndex; }
}
} // namespace tarvex
