#pragma once

#include "SynthCommandFunctions.h"

#include <array>
#include <cstdint>

namespace tarvex
{
class SynthUnitBase;

// The history write of a unit's first numOutputs modulation outputs. After each write it reads the
// ring back at the output's tap delay, so that the routes that read the output at that delay later
// in the same sample read one float instead of indexing the ring, and fold like undelayed routes.
// A tap delay of 0 reads back the value just written. Once its list is complete, the write may take
// in the command after it, which it then runs last.
//
// The taps are the one part of a record the audio thread writes; a list that reads them keeps the
// record alive.
struct ModulationHistoryWrite : SynthCommandFunctions::RouteRecord
{
    static constexpr int maxOutputs = 4;

    // Not noexcept, like the command it may hand over to: that call stays a jump.
    template <int numOutputs, bool thenNext>
    static void run (void* data, const void* args);

    // The function for numOutputs (1 .. maxOutputs) outputs, followed by `next` or not; any other
    // count gets the 1-output one.
    static SynthCommandFunction forOutputs (int numOutputs, bool thenNext) noexcept;

    // Whether a command is a write without a next command.
    static bool isPlainWrite (const SynthCommand& command) noexcept;

    SynthUnitBase* unit = nullptr;
    int numOutputs = 1;
    std::array<std::int32_t, maxOutputs> tapDelays {};
    SynthCommand next;

    // Each output as its ring held it tapDelays[k] writes before the newest, after the last run.
    std::array<float, maxOutputs> taps {};
};
} // namespace tarvex
