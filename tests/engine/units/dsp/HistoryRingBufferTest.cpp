/*
 * Checks a power-of-two ring buffer of past samples. It covers the capacity resize chooses and
 * whether resize reports a reallocation, what resizing with and without keeping contents does to
 * the samples and write index, and that readIndex(d) finds the sample written d writes earlier.
 * Writes go through advanceWriteIndex, which returns the slot to fill; with one channel, channel1
 * points at the same storage as channel0.
 */
#include "units/dsp/HistoryRingBuffer.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

namespace tarvex::test
{
namespace
{
    void writeRamp (HistoryRingBuffer& ring, int count, float start)
    {
        for (int i = 0; i < count; ++i)
        {
            // The returned slot is already advanced: from a write index of 0 the first value lands
            // in slot 1, as the keep-contents test shows.
            const int at = ring.advanceWriteIndex();
            ring.channel0[at] = start + static_cast<float> (i);
            ring.channel1[at] = -(start + static_cast<float> (i));
        }
    }
} // namespace

TEST (HistoryRingBuffer, CapacityIsThePowerOfTwoAboveTheMinimumLength)
{
    // Capacity is the smallest power of two strictly above minimumLength: 8 gives 16, 1000 gives
    // 1024, and 0 keeps 1.
    const struct { int minimumLength, capacity; } cases[] {
        { 0, 1 }, { 1, 2 }, { 4, 8 }, { 5, 8 }, { 7, 8 }, { 8, 16 }, { 64, 128 }, { 1000, 1024 }, { 1024, 2048 }
    };

    for (const auto& c : cases)
    {
        HistoryRingBuffer ring;
        // resize returns true when it reallocated; at minimumLength 0 the capacity stays at the
        // initial 1, so false is allowed there.
        EXPECT_TRUE (ring.resize (c.minimumLength, 2, false) || c.capacity == 1);
        EXPECT_EQ (ring.getCapacity(), c.capacity) << c.minimumLength;
        EXPECT_EQ (ring.mask, c.capacity - 1);
        EXPECT_EQ (ring.storage.getNumSamples(), c.capacity);
    }
}

TEST (HistoryRingBuffer, StartsAsAOneChannelRingOfOneSample)
{
    HistoryRingBuffer ring;
    EXPECT_EQ (ring.getCapacity(), 1);
    EXPECT_EQ (ring.getNumChannels(), 1);
    EXPECT_EQ (ring.channel0, ring.channel1);
    EXPECT_NE (ring.channel0, nullptr);
}

TEST (HistoryRingBuffer, ResizeWithoutKeepingReallocatesOnlyForAnotherCapacity)
{
    HistoryRingBuffer ring;
    ASSERT_TRUE (ring.resize (100, 2, false)); // capacity 128
    writeRamp (ring, 50, 1.0f);

    // 64 also needs capacity 128, so nothing is reallocated and the write index stays at 50.
    EXPECT_FALSE (ring.resize (64, 2, false));
    EXPECT_EQ (ring.writeIndex, 50);

    // 128 needs 256; reallocating without keeping contents clears the samples and restarts the
    // write index at 0.
    EXPECT_TRUE (ring.resize (128, 2, false));
    EXPECT_EQ (ring.getCapacity(), 256);
    EXPECT_EQ (ring.writeIndex, 0);
    EXPECT_EQ (ring.channel0[50], 0.0f);

    EXPECT_TRUE (ring.resize (128, 1, false)); // same capacity, other channel count
    EXPECT_EQ (ring.channel1, ring.channel0);
}

TEST (HistoryRingBuffer, ResizeKeepingContentsGrowsAndReChannelsWithoutLosingSamples)
{
    HistoryRingBuffer ring;
    ring.resize (10, 1, false); // capacity 16
    writeRamp (ring, 12, 1.0f);
    const int writeIndex = ring.writeIndex;

    EXPECT_FALSE (ring.resize (4, 1, true)); // never shrinks
    EXPECT_EQ (ring.getCapacity(), 16);

    // Keeping contents preserves the write index and each sample's slot; twelve writes into 16
    // slots never wrapped, so slots 1 to 12 still hold the ramp.
    EXPECT_TRUE (ring.resize (40, 2, true));
    EXPECT_EQ (ring.getCapacity(), 64);
    EXPECT_EQ (ring.writeIndex, writeIndex);
    EXPECT_NE (ring.channel1, ring.channel0);
    for (int i = 1; i <= 12; ++i)
        EXPECT_EQ (ring.channel0[i], -static_cast<float> (i)); // a one-channel ring kept the last write
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ (ring.channel1[i], 0.0f) << "the added channel starts silent";
    for (int i = 16; i < 64; ++i)
        EXPECT_EQ (ring.channel0[i], 0.0f) << "the added room starts silent";
}

TEST (HistoryRingBuffer, ReaderGetsTheSampleWrittenThatManyWritesEarlier)
{
    HistoryRingBuffer ring;
    ring.resize (20, 2, false); // capacity 32: wraps several times below

    quorvane::test::AllocationCounter counter;
    for (int n = 0; n < 100; ++n)
    {
        writeRamp (ring, 1, static_cast<float> (n));
        // Capacity 32 with delays up to 20, never reaching before the first write; at n = 40 a
        // delay of 10 must return 30, which was written before the latest wrap.
        for (int delay = 0; delay <= std::min (n, 20); ++delay)
        {
            ASSERT_EQ (ring.channel0[ring.readIndex (delay)], static_cast<float> (n - delay));
            ASSERT_EQ (ring.channel1[ring.readIndex (delay)], -static_cast<float> (n - delay));
        }
    }

    // clear zeroes the storage and restarts the write index, inside the counter's scope, so it
    // must not allocate either.
    ring.clear();
    EXPECT_EQ (ring.writeIndex, 0);
    for (int i = 0; i < ring.getCapacity(); ++i)
        ASSERT_EQ (ring.channel0[i], 0.0f);
    EXPECT_EQ (counter.allocations(), 0);
}
} // namespace tarvex::test
