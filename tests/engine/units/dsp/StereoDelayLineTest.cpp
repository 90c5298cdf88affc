/*
 * These tests check StereoDelayLine. setDelay(from, to) sets a delay of to - from samples, never
 * below zero, and process overwrites a left and right pair with the pair from that many calls
 * earlier, starting from zeros. clear must empty the line, and shrinking the delay afterwards must
 * not allocate.
 */
#include "units/dsp/StereoDelayLine.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

namespace tarvex::test
{
TEST (StereoDelayLine, DelaysByTheSpanBetweenTheTwoPositions)
{
    // The delay is to - from, and a negative span gives 0: (5, 3) gives 0 and (-4, 60) gives 64.
    const struct { int from, to, delay; } cases[] { { 0, 0, 0 }, { 5, 3, 0 }, { 0, 1, 1 }, { 2, 12, 10 }, { -4, 60, 64 } };

    for (const auto& c : cases)
    {
        StereoDelayLine line;
        line.setDelay (c.from, c.to);
        EXPECT_EQ (line.getDelay(), c.delay);

        for (int n = 0; n < 200; ++n)
        {
            // The inputs count up from 1 and the right is negated, so the leading zeros can be
            // told from real input and the channels cannot be swapped unnoticed.
            float left = static_cast<float> (n + 1), right = -static_cast<float> (n + 1);
            line.process (left, right);

            // For delay 10, call 10 returns the first input, 1.
            const float expected = n >= c.delay ? static_cast<float> (n - c.delay + 1) : 0.0f;
            ASSERT_EQ (left, expected) << "delay " << c.delay << " sample " << n;
            ASSERT_EQ (right, -expected) << "delay " << c.delay << " sample " << n;
        }
    }
}

TEST (StereoDelayLine, ClearEmptiesTheLineAndResizingDownNeverAllocates)
{
    StereoDelayLine line;
    line.setDelay (0, 32);

    for (int n = 0; n < 40; ++n)
    {
        float left = 1.0f, right = 1.0f;
        line.process (left, right);
    }

    // The counter exists before clear, so clearing, the 32 process calls and shrinking the delay
    // to 8 all run while it counts.
    quorvane::test::AllocationCounter counter;
    line.clear();
    // The line held ones from the 40 earlier calls. After clear, every output within the 32-sample
    // delay must be zero.
    for (int n = 0; n < 32; ++n)
    {
        float left = 0.0f, right = 0.0f;
        line.process (left, right);
        ASSERT_EQ (left, 0.0f);
        ASSERT_EQ (right, 0.0f);
    }

    line.setDelay (0, 8);
    EXPECT_EQ (line.getDelay(), 8);
    EXPECT_EQ (counter.allocations(), 0);
}
} // namespace tarvex::test
