// The size the VST3 wrapper's trailer gives its private data is trusted only when it fits and
// meets the end of the plug-in's chunk; otherwise the chunk is restored alone, or, without one,
// the state refused.

#include "vst3/SavedStateTrailer.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cstring>

namespace quorvane
{
namespace
{
    const juce::String identifier ("JUCEPrivateData");

    // A state as the wrapper saves it: the chunk, a 64-bit word, the private data, its size as
    // given, the identifier.
    juce::MemoryBlock stateOf (const juce::MemoryBlock& chunk, size_t privateData, std::uint64_t sizeGiven)
    {
        juce::MemoryBlock state (chunk);
        const std::uint64_t word = 0;
        state.append (&word, sizeof (word));
        juce::MemoryBlock data (privateData, true);
        state.append (data.getData(), data.getSize());
        const auto size = juce::ByteOrder::swapIfBigEndian (sizeGiven);
        state.append (&size, sizeof (size));
        state.append (identifier.toRawUTF8(), (size_t) identifier.getNumBytesAsUTF8());
        return state;
    }

    std::optional<std::uint64_t> verdictOn (const juce::MemoryBlock& state, std::uint64_t sizeGiven)
    {
        return SavedStateTrailer::chunkToRestoreAlone (static_cast<const char*> (state.getData()), state.getSize(), sizeGiven,
                                                       (std::uint64_t) identifier.getNumBytesAsUTF8());
    }
} // namespace

TEST (SavedStateTrailer, TrustsOnlyASizeThatFitsAndMeetsTheChunk)
{
    juce::MemoryBlock chunk;
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("Quorvane"), chunk);
    const auto chunkSize = (std::uint64_t) chunk.getSize();
    juce::MemoryBlock bytes (chunk.getSize(), true); // no chunk of the framework's form
    bytes.fillWith (0x41);

    const std::uint64_t huge = std::uint64_t (1) << 63;
    struct Case
    {
        const char* what;
        const juce::MemoryBlock* start;
        size_t privateData;
        std::uint64_t sizeGiven;
        std::optional<std::uint64_t> verdict;
    };
    const Case cases[] = {
        { "intact", &chunk, 4, 4, std::nullopt },
        { "intact, no private data", &chunk, 0, 0, std::nullopt },
        { "a size one too large", &chunk, 4, 5, chunkSize },
        { "a size one too small", &chunk, 4, 3, chunkSize },
        { "a size beyond the state", &chunk, 4, 1000, chunkSize },
        { "a size of 2^63", &chunk, 4, huge, chunkSize },
        { "another chunk, intact", &bytes, 4, 4, std::nullopt },
        { "another chunk, a size beyond the state", &bytes, 4, 1000, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (verdictOn (stateOf (*c.start, c.privateData, c.sizeGiven), c.sizeGiven), c.verdict) << c.what;

    // A chunk whose header names more than there is before the trailer: nothing to restore.
    auto overlong = stateOf (chunk, 4, 5);
    const auto length = juce::ByteOrder::swapIfBigEndian ((std::uint32_t) (overlong.getSize()));
    std::memcpy (static_cast<char*> (overlong.getData()) + 4, &length, sizeof (length));
    EXPECT_EQ (verdictOn (overlong, 5), std::uint64_t (0));

    // Shorter than a trailer: refused.
    const auto identifierOnly = juce::MemoryBlock (identifier.toRawUTF8(), (size_t) identifier.getNumBytesAsUTF8());
    EXPECT_EQ (verdictOn (identifierOnly, 0), std::uint64_t (0));
}

TEST (SavedStateTrailer, AChunkStatesItsOwnSize)
{
    juce::MemoryBlock chunk;
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("Quorvane"), chunk);
    const auto* data = static_cast<const char*> (chunk.getData());
    EXPECT_EQ (SavedStateTrailer::selfDelimitedChunkSize (data, chunk.getSize()), chunk.getSize());
    EXPECT_EQ (SavedStateTrailer::selfDelimitedChunkSize (data, 7), 0u);
    EXPECT_EQ (SavedStateTrailer::selfDelimitedChunkSize ("VC2?\1\0\0\0x", 9), 0u);
}
} // namespace quorvane
