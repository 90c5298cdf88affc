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

#include "support/AllocationCounter.h"

#include <sys/resource.h>

#include <thread>

namespace tarvex
{
// A large array is mapped, and its pages are in memory before anything plays it: a thread that
// writes every page afterwards, as the audio thread plays the convolvers, takes no page faults
// (the allocator's zeroing used to do this; the mapping alone leaves each page for its first touch).
TEST (AlignedMemory, ALargeArrayIsInMemoryBeforeAnotherThreadUsesIt)
{
    constexpr std::size_t bytes = std::size_t (8) << 20;
    const auto pageSize = (std::size_t) sysconf (_SC_PAGESIZE);
    const AlignedMemory memory (bytes, AlignedMemory::Contents::zeroed);

    long faults = -1;
    std::thread player ([&]
    {
        const auto minorFaults = []
        {
            rusage usage {};
            getrusage (RUSAGE_THREAD, &usage);
            return usage.ru_minflt;
        };

        const auto before = minorFaults();
        auto* const data = reinterpret_cast<volatile std::byte*> (memory.get());
        for (std::size_t i = 0; i < bytes; i += pageSize)
            data[i] = std::byte { 1 };
        faults = minorFaults() - before;
    });
    player.join();

    // Far fewer than one per page (a sanitizer's shadow memory may add some of its own).
    EXPECT_LT (faults, (long) (bytes / pageSize / 4));
}

// The allocation tests see a large array too, allocated and freed: mapping and unmapping are
// system calls an audio thread must not make.
TEST (AlignedMemory, TheAllocationCounterSeesAMappedArrayMadeAndFreed)
{
    AlignedBuffer<float> buffer;
    {
        const quorvane::test::AllocationCounter counter;
        buffer.allocate (AlignedMemory::mappedFrom / sizeof (float));
        EXPECT_EQ (counter.allocations(), 1);
    }
    {
        const quorvane::test::AllocationCounter counter;
        buffer = {};
        EXPECT_EQ (counter.allocations(), 1);
    }
}

// An array that cannot be had throws std::bad_alloc, mapped or not, and leaves the buffer as it was.
TEST (AlignedMemory, AnArrayThatCannotBeHadThrows)
{
    AlignedBuffer<float> buffer (16);
    const quorvane::test::FailingAllocations failing (std::size_t (256) << 10);
    for (const std::size_t floats : { std::size_t (100000), AlignedMemory::mappedFrom / sizeof (float) })
    {
        EXPECT_THROW (buffer.allocate (floats), std::bad_alloc) << floats;
        EXPECT_EQ (buffer.size(), 16u);
    }
    EXPECT_EQ (failing.failures(), 2);
}
} // namespace tarvex
