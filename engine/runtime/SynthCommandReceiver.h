#pragma once

#include "SynthCommand.h"

#include <array>

namespace tarvex
{
// Everything a command list can address: runtime units and runtime modulation targets. The command
// table lets the lists drive a receiver without a virtual call per command; a null entry means the
// receiver has no such command and the list builders skip it.
class SynthCommandReceiver
{
public:
    SynthCommandReceiver() = default;
    virtual ~SynthCommandReceiver() = default;

    SynthCommandReceiver (const SynthCommandReceiver&) = delete;
    SynthCommandReceiver& operator= (const SynthCommandReceiver&) = delete;

    // The pointer that command lists pass to this receiver's commands.
    virtual void* getInstanceData() = 0;

    std::array<SynthCommandFunction, CommandIndex::count> commands {};
};
} // namespace tarvex
