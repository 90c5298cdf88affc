#pragma once

namespace tarvex
{
// A command of a command list: a plain function and the pointer it works on. The runner passes
// zeroed scratch memory as args; no command reads it.
using SynthCommandFunction = void (*) (void* instanceData, const void* args);

struct SynthCommand
{
    SynthCommandFunction function = nullptr;
    void* instanceData = nullptr;
};

// The entries of a receiver's command table.
namespace CommandIndex
{
    enum : int
    {
        clearIo = 0,
        initialise = 1,
        resetState = 2,
        update = 3,
        process = 4,
        publish = 5,
        noteOn = 6,
        noteOff = 7,
        updateKey = 8,
        updateTempo = 9,
        count = 10
    };
}
} // namespace tarvex
