/*
 * Decides whether a saved state's trailer size can be trusted, and when it cannot, falls back on
 * the length the plug-in's chunk states for itself.
 */
#include "SavedStateTrailer.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstring>

namespace quorvane
{
std::optional<std::uint64_t> SavedStateTrailer::chunkToRestoreAlone (const char* state, std::uint64_t size,
                                                                      std::uint64_t privateDataSize, std::uint64_t identifierSize) noexcept
{
    // Two 64-bit words plus the identifier: a 15-byte identifier gives a 31-byte trailer.
    const auto trailerSize = identifierSize + 2 * sizeof (std::uint64_t);
    // The min keeps the unsigned subtraction from wrapping when the state is shorter than its
    // trailer.
    const auto roomBeforeTrailer = size - std::min (size, trailerSize);
    const auto chunkSize = selfDelimitedChunkSize (state, size);
    const auto fits = size >= trailerSize && privateDataSize <= roomBeforeTrailer;

    if (fits && (chunkSize == 0 || chunkSize == roomBeforeTrailer - privateDataSize))
        return std::nullopt;

    // A stated length is used only when it ends before the trailer; 0 refuses the state.
    return chunkSize != 0 && chunkSize <= roomBeforeTrailer ? chunkSize : 0;
}

std::uint64_t SavedStateTrailer::selfDelimitedChunkSize (const char* data, std::uint64_t size) noexcept
{
    constexpr std::uint64_t headerSize = 8;

    if (size < headerSize || std::memcmp (data, "VC2!", 4) != 0)
        return 0;

    // An 8-byte header, the text and its zero byte: a stated length of 10 gives 19.
    return headerSize + juce::ByteOrder::littleEndianInt (data + 4) + 1;
}
} // namespace quorvane
