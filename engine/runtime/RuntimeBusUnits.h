#pragma once

#include "RuntimeAudioBusUnitBase.h"

#include <array>

namespace tarvex
{
class RuntimeState;

// The nine fixed buses every runtime owns, created in this order and released in the reverse one:
// the main and side-chain inputs, the engine and audition outputs (shared by all voices), and the
// voice main bus and the four mix buses (one instance per voice). Every build copies them from the
// requested state, where assignTo puts them.
struct RuntimeBusUnits
{
    static constexpr int numMixBuses = 4;

    RuntimeBusUnits();

    // Writes the bus pointers into a state (the runtime's requested state).
    void assignTo (RuntimeState& state) const;

    const RuntimeAudioInputBusUnit::Ptr stereoIn;
    const RuntimeAudioInputBusUnit::Ptr sideChainIn;
    const RuntimeAudioOutputBusUnit::Ptr stereoOut;
    const RuntimeAudioOutputBusUnit::Ptr auditionOut;
    const RuntimeAudioGainBusUnit::Ptr voiceMain;
    const std::array<RuntimeAudioBusUnit::Ptr, numMixBuses> mixBuses;
};
} // namespace tarvex
