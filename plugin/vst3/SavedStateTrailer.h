#pragma once

#include <cstdint>
#include <optional>

namespace quorvane
{
// The end of a state the VST3 wrapper saved: after the plug-in's chunk come a 64-bit word, the
// wrapper's private data (its bypass), that data's 64-bit size and the text "JUCEPrivateData".
// The size is trusted only when it fits in the state and meets the end of the plug-in's chunk,
// where that chunk states its own length (the framework's binary form: "VC2!", the text's 32-bit
// little-endian length, the text, a zero byte). Damage in the trailer then costs the private data
// only: the chunk is restored alone.
struct SavedStateTrailer
{
    // For a state of `size` bytes ending in the identifier (identifierSize bytes) whose trailer
    // gives privateDataSize: nothing when the trailer can be trusted; otherwise how many bytes of
    // the state to restore alone as the plug-in's chunk (0: none, the state is refused).
    static std::optional<std::uint64_t> chunkToRestoreAlone (const char* state, std::uint64_t size,
                                                              std::uint64_t privateDataSize, std::uint64_t identifierSize) noexcept;

    // The size of the chunk at the start of the data as its header states it; 0 when the data
    // does not start with one.
    static std::uint64_t selfDelimitedChunkSize (const char* data, std::uint64_t size) noexcept;
};
} // namespace quorvane
