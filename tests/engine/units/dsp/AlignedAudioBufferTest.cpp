#include "units/dsp/AlignedAudioBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace tarvex
{
// Small buffers come from the allocator, large ones (a megabyte on) are mapped: either way the
// channels are separate, start aligned, come cleared when asked, and survive a move in place.
TEST (AlignedAudioBuffer, ChannelsAreSeparateClearedAndKeptAcrossAMove)
{
    for (const int frames : { 1000, 300000 })
    {
        SCOPED_TRACE (frames);
        AlignedAudioBuffer buffer;

        // A used buffer allocated again comes cleared, whatever it held.
        buffer.allocate (2, frames, AlignedMemory::Contents::uninitialised);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 7.0f, frames);
        buffer.allocate (2, frames, AlignedMemory::Contents::zeroed);
        ASSERT_EQ (buffer.getNumChannels(), 2);
        ASSERT_EQ (buffer.getNumSamples(), frames);
        EXPECT_EQ (reinterpret_cast<std::uintptr_t> (buffer.getReadPointer (0)) % AlignedMemory::alignment, 0u);
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (buffer.findMinMax (ch, 0, frames), juce::Range<float> (0.0f, 0.0f));

        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), (float) (ch + 1), frames);

        const float* const left = buffer.getReadPointer (0);
        const AlignedAudioBuffer moved (std::move (buffer));
        EXPECT_EQ (moved.getReadPointer (0), left);
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (moved.findMinMax (ch, 0, frames), juce::Range<float> ((float) (ch + 1), (float) (ch + 1)));
    }
}
} // namespace tarvex
