/*
 * Drives RenderStream the way a render host does: a BufferInput supplies blocks through nextBlock,
 * the test processes each block in place, and takeOutput hands it to a sink callback that appends
 * what it is given to an output buffer. The helper models a processor that is a pure delay and
 * reports its latency only after the first block. The tests use it to check that an aligned render
 * drops the leading latency and flushes the tail, that an unaligned one keeps the delay, and that
 * a requested stop ends the loop. Progress text and the summary and sample-rate messages are
 * checked as strings.
 */
#include "RenderStream.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <sstream>

namespace quorvane::tools
{
namespace
{
    // Streams the input through a pure delay of latency samples, which it reports after the first
    // block as a plug-in does; returns the output.
    juce::AudioBuffer<float> renderThroughDelay (const juce::AudioBuffer<float>& input, int blockSize, int latency, bool align,
                                                 std::ostream* progress = nullptr)
    {
        // Sized one sample past the input, then shrunk to the written count before returning, so
        // the length checks in the tests see exactly what the sink received.
        juce::AudioBuffer<float> output (input.getNumChannels(), input.getNumSamples() + 1);
        int written = 0;
        BufferInput source (input);
        // Each sink call appends count samples of block, starting at start, to output at the
        // running position written; the sink always returns true.
        RenderStream stream (source, { blockSize, 48000.0, align }, [&] (const juce::AudioBuffer<float>& block, int start, int count)
        {
            EXPECT_LE (written + count, input.getNumSamples());
            for (int channel = 0; channel < output.getNumChannels(); ++channel)
                output.copyFrom (channel, written, block, channel, start, count);
            written += count;
            return true;
        }, progress);

        // One FIFO of latency zeros per channel: each incoming sample pushes out the one from
        // latency samples earlier. With a latency of 37, input sample 0 leaves at index 37, and
        // the first 37 outputs are silence.
        std::vector<std::vector<float>> delayLines ((size_t) input.getNumChannels(), std::vector<float> ((size_t) latency, 0.0f));
        juce::AudioBuffer<float> block (input.getNumChannels(), blockSize);
        // first is true only on the first pass, so setLatency runs once, after that block has
        // already been delayed.
        for (bool first = true;; first = false)
        {
            const auto length = stream.nextBlock (block);
            if (length == 0)
                break;
            // The latency > 0 guard matters because with zero latency the lines are empty and
            // front() has no element; such blocks pass through unchanged.
            for (int channel = 0; channel < block.getNumChannels() && latency > 0; ++channel)
                for (int i = 0; i < length; ++i)
                {
                    auto& line = delayLines[(size_t) channel];
                    const auto in = block.getSample (channel, i);
                    block.setSample (channel, i, line.front());
                    line.erase (line.begin());
                    line.push_back (in);
                }
            if (first)
                stream.setLatency (latency);
            EXPECT_TRUE (stream.takeOutput (block, length));
        }
        // The whole input must have been read, and the stream must report having aligned by the
        // latency only when asked to.
        EXPECT_EQ (stream.getInputSamples(), input.getNumSamples());
        EXPECT_EQ (stream.getAlignedBy(), align ? latency : 0);
        output.setSize (output.getNumChannels(), written, true);
        return output;
    }
} // namespace

// Aligned, the output is the input itself, its last latency-worth flushed out with silence; not
// aligned, the input delayed. Either way exactly as long as the input, whatever the blocks.
TEST (RenderStream, AlignedOutputStartsAtTheInputAndRunsToItsEnd)
{
    struct Case
    {
        int length, blockSize, latency;
    };
    // The cases are chosen around edges: a block larger than the input (10 vs 512), a latency far
    // longer than the input (2304 vs 100, in blocks of 7), a latency equal to the block, zero
    // latency, and a single sample.
    const Case cases[] = { { 1000, 64, 37 }, { 1000, 100, 0 }, { 1024, 256, 256 }, { 10, 512, 39 }, { 100, 7, 2304 }, { 1, 1, 5 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.length) + " samples, blocks of " + juce::String (c.blockSize) + ", latency " + juce::String (c.latency));
        auto input = makeTestSignal (TestSignal::noise, 2, c.length, 48000.0);
        // A known non-zero last sample makes a dropped final sample fail the comparison, even
        // where noise happens to be near zero.
        input.setSample (1, c.length - 1, 0.75f); // the last sample must come out too

        const auto aligned = renderThroughDelay (input, c.blockSize, c.latency, true);
        const auto delayed = renderThroughDelay (input, c.blockSize, c.latency, false);
        ASSERT_EQ (aligned.getNumSamples(), c.length);
        ASSERT_EQ (delayed.getNumSamples(), c.length);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < c.length; ++i)
            {
                ASSERT_EQ (aligned.getSample (channel, i), input.getSample (channel, i)) << channel << ", " << i;
                // Delayed output holds input[i - latency], with zeros before that. With a latency
                // of 2304 and 100 samples, every output sample is zero.
                ASSERT_EQ (delayed.getSample (channel, i), i >= c.latency ? input.getSample (channel, i - c.latency) : 0.0f) << channel << ", " << i;
            }
    }
}

TEST (RenderStream, ProgressLineIsClearedAtTheEndAndSummaryTextsSayWhatHappened)
{
    const auto input = makeTestSignal (TestSignal::sine, 1, 4800, 48000.0);
    std::ostringstream terminal;
    renderThroughDelay (input, 512, 0, false, &terminal);
    const auto shown = terminal.str();
    EXPECT_NE (shown.find ("\rrendering: "), std::string::npos) << shown;
    // 4800 samples at 48 kHz is 0.1 s, the total that the progress line shows.
    EXPECT_NE (shown.find ("of 0.1 s)"), std::string::npos) << shown;
    EXPECT_EQ (shown.back(), '\r'); // cleared at the end, the cursor at the line's start

    EXPECT_EQ (summary::latency (0, false), "0 samples");
    EXPECT_EQ (summary::latency (2304, false), "2304 samples: the output is 2304 samples late (--align lines it up)");
    EXPECT_TRUE (summary::latency (2304, true).contains ("aligned"));
    EXPECT_TRUE (sampleRateError (44100.0, "--rate").isEmpty());
    // 44100 Hz is the lowest rate accepted, so 44099.9 is just below it and is named in the
    // message.
    EXPECT_TRUE (sampleRateError (44099.9, "--rate").contains ("--rate 44099.9 Hz: the engine builds no graph below 44100 Hz"));
}
} // namespace quorvane::tools

namespace quorvane::tools
{
// A stop (a signal to the hosts) ends the render at the next block, so that it writes nothing.
TEST (RenderStream, RequestedStopEndsTheRenderAtTheNextBlock)
{
    const auto input = makeTestSignal (TestSignal::noise, 1, 1000, 48000.0);
    BufferInput source (input);
    // No sink and no progress stream: the test only checks the counts the stream keeps.
    RenderStream stream (source, { 100, 48000.0, false }, nullptr, nullptr);
    juce::AudioBuffer<float> block (1, 100);
    EXPECT_EQ (stream.nextBlock (block), 100);
    EXPECT_TRUE (stream.takeOutput (block, 100));

    // The stop request is not tied to this stream; requestStop (false) clears it so later tests
    // render normally, while wasStopped still reports that this stream stopped.
    requestStop();
    EXPECT_EQ (stream.nextBlock (block), 0);
    requestStop (false);
    EXPECT_TRUE (stream.wasStopped());
    // Only the one block read before the stop is counted.
    EXPECT_EQ (stream.getInputSamples(), 100);
}
} // namespace quorvane::tools
