/*
 * Tests of UI feedback nodes that carry analysis data from an audio-thread writer to a reader. A
 * magnitude spectrum keeps a write record for each channel, capped at a bin count. writeChannel
 * and writePeakDecay fill these records without allocating and set hasNewData, but skip the write
 * while a reader holds the lock. copyToReadSet moves the latest data into the read records and
 * returns false when nothing is new. An audio buffer rounds its size up to a power of two and
 * wraps its write position with a mask.
 */
#include "datamodel/DataModelUiFeedbackAudioBuffer.h"
#include "datamodel/DataModelUiFeedbackMagnitudeSpectrum.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <chrono>

#include <atomic>
#include <thread>
#include <vector>

namespace tarvex::test
{
// A new node has no readers; the state follows addReader and removeReader.
TEST (UiFeedback, NobodyReadsUntilAReaderRegisters)
{
    DataModelUiFeedbackMagnitudeSpectrum spectrum ("uimag", 1, 4096);
    EXPECT_EQ (spectrum.getType(), "uifb");
    EXPECT_FALSE (spectrum.hasReaders()); // so writing units skip their work
    spectrum.addReader();
    EXPECT_TRUE (spectrum.hasReaders());
    spectrum.removeReader();
    EXPECT_FALSE (spectrum.hasReaders());
}

TEST (UiFeedback, WriteChannelStoresAtMostTheBinsWithoutAllocating)
{
    // Two channels of 4096 bins; 5000 values go to channel 1, so the extra 904 must be cut off.
    DataModelUiFeedbackMagnitudeSpectrum spectrum ("uimag", 2, 4096);
    const std::vector<float> values (5000, 0.25f);

    {
        // Counts heap allocations inside this scope only; the write below must make none.
        const quorvane::test::AllocationCounter counter;
        spectrum.writeChannel (1, values.data(), 5000, 5.38f);
        EXPECT_EQ (counter.allocations(), 0);
    }

    const auto& record = spectrum.getWriteRecord (1);
    // Only the first 4096 of the 5000 values are kept; channel 0 was never written and still
    // counts 0.
    EXPECT_EQ (record.count, 4096);
    EXPECT_EQ (record.values.size(), 4096u);
    EXPECT_EQ (record.values.back(), 0.25f);
    EXPECT_EQ (record.extra, 5.38f);
    EXPECT_EQ (spectrum.getWriteRecord (0).count, 0);
    EXPECT_TRUE (spectrum.hasNewData);

    // The first copy returns true and clears hasNewData, so a second copy finds nothing.
    EXPECT_TRUE (spectrum.copyToReadSet());
    EXPECT_EQ (spectrum.getReadRecord (1).count, 4096);
    EXPECT_FALSE (spectrum.hasNewData);
    EXPECT_FALSE (spectrum.copyToReadSet()); // nothing new
}

TEST (UiFeedback, AWriterSkipsItsUpdateWhileAReaderHoldsTheLock)
{
    DataModelUiFeedbackMagnitudeSpectrum spectrum ("uimag", 1, 8);
    const float values[] = { 1, 2, 3 };

    {
        // Holds the reader lock for this scope; both writes inside it are dropped rather than
        // waiting.
        const DataModelUiFeedbackBase::ScopedTryRead read (spectrum);
        ASSERT_TRUE (read.isLocked());
        spectrum.writeChannel (0, values, 3, 0.0f);
        spectrum.writePeakDecay (values, 3, 0.0f, 0.5f);
    }

    // Nothing written under the lock landed: the count stays 0 and no new data is flagged.
    EXPECT_EQ (spectrum.getWriteRecord (0).count, 0);
    EXPECT_FALSE (spectrum.hasNewData);

    spectrum.writeChannel (0, values, 3, 0.0f);
    EXPECT_EQ (spectrum.getWriteRecord (0).count, 3);
}

TEST (UiFeedback, PeakDecayKeepsTheLargerOfTheDecayedAndTheNewValue)
{
    struct Case { float stored, incoming, expected; };
    // With decay 0.5 a stored 1.0 falls to 0.5, which beats 0.3 but loses to 0.8; a stored 0
    // decays to 0 and 0.2 wins.
    const Case cases[] = { { 1.0f, 0.3f, 0.5f }, { 1.0f, 0.8f, 0.8f }, { 0.0f, 0.2f, 0.2f } };

    for (const auto& c : cases)
    {
        DataModelUiFeedbackMagnitudeSpectrum spectrum ("uimag", 1, 4);
        spectrum.writeChannel (0, &c.stored, 1, 0.0f);
        // The third argument is stored as the record's extra value, like the last argument of
        // writeChannel.
        spectrum.writePeakDecay (&c.incoming, 1, 2.0f, 0.5f);
        EXPECT_EQ (spectrum.getWriteRecord (0).values[0], c.expected);
        EXPECT_EQ (spectrum.getWriteRecord (0).extra, 2.0f);
    }
}

TEST (UiFeedback, AudioBufferSizesArePowersOfTwoAndTheWritePositionWraps)
{
    // 384000 samples round up to the next power of two, 524288.
    const DataModelUiFeedbackAudioBuffer analyzer ("uibuf", 2, 384000);
    EXPECT_EQ (analyzer.getSize(), 524288);
    EXPECT_EQ (analyzer.getBuffer().getNumSamples(), 524288);
    EXPECT_EQ (analyzer.getBuffer().getNumChannels(), 2);

    DataModelUiFeedbackAudioBuffer history ("uibuf", 1, 16384);
    // 16384 is already a power of two, so it is kept and the mask is 16383.
    EXPECT_EQ (history.getMask(), 16383);
    EXPECT_TRUE (history.getBuffer().hasBeenCleared());

    const float value = 0.5f;
    // 16383 frames move the position to 16383; the next frame fills that last index and wraps the
    // position to 0.
    for (int i = 0; i < 16383; ++i)
        history.writeFrame (&value);
    EXPECT_EQ (history.getWritePosition(), 16383);
    EXPECT_FALSE (history.getBuffer().hasBeenCleared());

    const float last = 0.75f;
    history.writeFrame (&last);
    EXPECT_EQ (history.getWritePosition(), 0);
    EXPECT_EQ (history.getBuffer().getSample (0, 16383), 0.75f);
}
} // namespace tarvex::test

namespace tarvex::test
{
TEST (UiFeedbackThreads, AReaderNeverSeesAHalfWrittenSpectrumAndTheWriterNeverWaits)
{
    constexpr int bins = 512;
    DataModelUiFeedbackMagnitudeSpectrum spectrum ("uimag", 1, bins);
    std::atomic<bool> done { false };

    constexpr int writes = 20000;
    std::atomic<int> copies { 0 };

    // Each write fills every bin and the extra value with k, so a complete copy has all values
    // equal to extra.
    std::thread audio ([&]
    {
        std::vector<float> values (bins);
        for (int k = 1; k <= writes; ++k)
        {
            std::fill (values.begin(), values.end(), (float) k);
            spectrum.writeChannel (0, values.data(), bins, (float) k);

            // Halfway, again until the reader has taken a copy (a write is skipped while the
            // reader holds the lock), so the test reads while writes go on.
            for (int wait = 0; k == writes / 2 && copies.load() == 0 && wait < 5000; ++wait)
            {
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
                spectrum.writeChannel (0, values.data(), bins, (float) k);
            }
        }
        done = true;
    });

    // Polls until the writer is done; a false result yields and tries again.
    while (! done.load())
    {
        if (! spectrum.copyToReadSet())
        {
            std::this_thread::yield();
            continue;
        }

        ++copies;
        const auto& record = spectrum.getReadRecord (0);
        ASSERT_EQ (record.count, bins);
        // A copy mixing two writes would show a bin that differs from extra.
        for (const float v : record.values)
            ASSERT_EQ (v, record.extra);
    }

    audio.join();
    EXPECT_GT (copies.load(), 0);

    // With no reader in the way, a write always lands and is what the next copy finds.
    const std::vector<float> last (bins, -1.0f);
    spectrum.writeChannel (0, last.data(), bins, -1.0f);
    ASSERT_TRUE (spectrum.copyToReadSet());
    EXPECT_EQ (spectrum.getReadRecord (0).extra, -1.0f);
    EXPECT_EQ (spectrum.getReadRecord (0).values.front(), -1.0f);
}
} // namespace tarvex::test
