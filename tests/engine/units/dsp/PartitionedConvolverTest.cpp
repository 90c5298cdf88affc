/*
 * These tests check that PartitionedConvolver gives the same output, sample by sample, as a direct
 * double-precision convolution, starting at the first sample with no latency. Response lengths are
 * chosen on both sides of the head and tail block sizes passed to init and of the larger partition
 * boundaries. The tests also run the convolver again after reset, after a reset deep in the tail
 * with a NaN just before it, and with two convolvers sharing one PartitionedImpulseResponse. The
 * last tests cover the block sizes init refuses, and check that process and reset do not allocate.
 */
#include "support/AllocationCounter.h"
#include "units/dsp/PartitionedConvolver.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace tarvex
{
namespace
{
    // Returns n samples spread over [-1, 1) from a seeded juce::Random, so the same seed always
    // gives the same signal. The tests seed responses with their length so each length gets a
    // different response.
    std::vector<float> noise (int n, int seed)
    {
        juce::Random random (seed);
        std::vector<float> v ((size_t) n);
        for (auto& x : v)
            x = random.nextFloat() * 2.0f - 1.0f;
        return v;
    }

    // Computes y[n] as the sum of h[k]·x[n-k] over k ≤ n and k < h.size(), in double. The output
    // is cut to the length of x, the same number of samples the convolver is asked to produce. The
    // cost grows with x.size() times h.size().
    std::vector<double> directConvolution (const std::vector<float>& h, const std::vector<float>& x)
    {
        std::vector<double> y (x.size(), 0.0);
        for (size_t n = 0; n < x.size(); ++n)
            for (size_t k = 0; k < h.size() && k <= n; ++k)
                y[n] += (double) h[k] * (double) x[n - k];
        return y;
    }

    // The direct sum over the nonzero values of the sparser operand, so long responses stay cheap.
    std::vector<double> sparseConvolution (const std::vector<float>& h, const std::vector<float>& x)
    {
        const auto count = [] (const std::vector<float>& v) { return std::count_if (v.begin(), v.end(), [] (float a) { return a != 0.0f; }); };
        // The operand with fewer nonzero values drives the outer loop, and on a tie x does. For
        // example, the sparse response with a few dozen taps against 370000 samples of noise loops
        // only over those taps.
        const bool overResponse = count (h) < count (x);
        const auto& sparse = overResponse ? h : x;
        const auto& dense = overResponse ? x : h;

        std::vector<double> y (x.size(), 0.0);
        for (size_t j = 0; j < sparse.size(); ++j)
            if (sparse[j] != 0.0f)
                for (size_t n = j; n < y.size() && n - j < dense.size(); ++n)
                    y[n] += (double) sparse[j] * (double) dense[n - j];
        return y;
    }

    // The tolerance scales with the largest magnitude of the expected output: a peak of 40 allows
    // 4e-4. This keeps the check relative for long responses, whose sums grow large. The label
    // reports the length and sample of the first mismatch.
    void expectMatches (PartitionedConvolver& convolver, const std::vector<double>& expected, const std::vector<float>& x, int length)
    {
        double peak = 0.0;
        for (const double v : expected)
            peak = std::max (peak, std::abs (v));

        for (size_t n = 0; n < x.size(); ++n)
            ASSERT_NEAR (convolver.process (x[n]), expected[n], 1e-5 * peak) << "length " << length << " sample " << n;
    }
} // namespace

TEST (PartitionedConvolver, EqualsTheDirectSumWithoutLatency)
{
    const auto x = noise (20000, 1);

    // 16 and 512 are the head and tail sizes passed to init, so lengths 15, 17, 511 and 513 sit on
    // either side of them. 10000 spans many tail blocks.
    for (const int length : { 1, 15, 16, 17, 511, 512, 513, 10000 })
    {
        const auto h = noise (length, length);
        const auto expected = directConvolution (h, x);

        PartitionedConvolver convolver;
        ASSERT_TRUE (convolver.init (16, 512, h.data(), length));
        expectMatches (convolver, expected, x, length);

        // After reset, the same input must reproduce the expected output from sample 0 again, so
        // reset has to clear every piece of history the first run left behind.
        convolver.reset();
        expectMatches (convolver, expected, x, length);
    }
}

// Lengths on both sides of each boundary between partition sizes (1024, 8192, 65536) and one with
// many of the largest partitions. A dense response meets a few impulses, the first at sample 0;
// a sparse response with taps at those boundaries meets noise.
TEST (PartitionedConvolver, LongResponsesEqualTheDirectSumWithoutLatency)
{
    for (const int length : { 1023, 1024, 1025, 8191, 8192, 8193, 65535, 65536, 65537, 300000 })
    {
        // The last impulse sits at 69999, so 70000 extra samples leave room for its whole
        // response: 69999 + length - 1 < length + 70000.
        const int samples = length + 70000;

        std::vector<float> impulses ((size_t) samples, 0.0f);
        for (const int at : { 0, 1, 1000, 5003, 40000, 69999 })
            impulses[(size_t) at] = 1.0f - (float) at / 100000.0f;

        std::vector<float> sparse ((size_t) length, 0.0f);
        juce::Random random (length);
        // Taps go at each boundary and one sample on either side, skipping any position outside
        // the response. Positions 262143 and 262144 are reached only by the 300000 length.
        for (const int boundary : { 0, 15, 16, 1023, 1024, 8191, 8192, 65535, 65536, 262143, 262144 })
            for (const int at : { boundary - 1, boundary, boundary + 1 })
                if (at >= 0 && at < length)
                    sparse[(size_t) at] = random.nextFloat() - 0.5f;
        // The last tap is made nonzero so that the response really is length samples long.
        sparse.back() = 0.75f;

        // The first case pairs a dense response with sparse impulses; the second pairs a sparse
        // response with dense noise. sparseConvolution loops over whichever operand has fewer
        // nonzero values.
        const struct
        {
            std::vector<float> h, x;
        } cases[] { { noise (length, length), impulses }, { sparse, noise (samples, 5) } };

        for (const auto& c : cases)
        {
            const auto expected = sparseConvolution (c.h, c.x);
            PartitionedConvolver convolver;
            ASSERT_TRUE (convolver.init (16, 512, c.h.data(), length));
            expectMatches (convolver, expected, c.x, length);
        }
    }
}

// A voice start clears the histories of every partition size by marking them empty: from then on
// the output is that of a new convolver to the bit, wherever in their blocks the stages were, and
// even when a NaN came in just before.
TEST (PartitionedConvolver, ResetInTheTailEqualsANewConvolver)
{
    const auto h = noise (150000, 11);
    // One response is built here and handed to every convolver, so played and fresh start from
    // identical partitions.
    const auto response = PartitionedImpulseResponse::create (h.data(), (int) h.size(), 16, 512);
    ASSERT_NE (response, nullptr);
    const auto x = noise (200000, 12);

    // A reset at 1 follows only the NaN. The later points fall at different places inside the
    // blocks of the 150000-sample response.
    for (const int resetAt : { 1, 37, 5000, 70001, 140000 })
    {
        PartitionedConvolver played, fresh;
        played.init (response);
        fresh.init (response);

        for (int n = 0; n < resetAt; ++n)
            played.process (n + 1 == resetAt ? std::numeric_limits<float>::quiet_NaN() : x[(size_t) n]);
        played.reset();

        for (size_t n = 0; n < x.size(); ++n)
            ASSERT_EQ (played.process (x[n]), fresh.process (x[n])) << "reset at " << resetAt << ", sample " << n;
    }
}

TEST (PartitionedConvolver, ConvolversSharingAResponseKeepTheirOwnHistory)
{
    const auto h = noise (3000, 7);
    const auto response = PartitionedImpulseResponse::create (h.data(), (int) h.size(), 16, 512);
    ASSERT_NE (response, nullptr);

    // Both convolvers read one shared response but get different noise. They are called in turn
    // for each sample, so any history kept in the shared response would leak from one output into
    // the other.
    PartitionedConvolver a, b;
    a.init (response);
    b.init (response);
    const auto xa = noise (5000, 2), xb = noise (5000, 3);
    const auto ya = directConvolution (h, xa), yb = directConvolution (h, xb);

    for (size_t n = 0; n < xa.size(); ++n)
    {
        // A fixed tolerance of 1e-4 is used here, since a 3000-tap noise response gives sums of
        // moderate size.
        ASSERT_NEAR (a.process (xa[n]), ya[n], 1e-4);
        ASSERT_NEAR (b.process (xb[n]), yb[n], 1e-4);
    }
}

TEST (PartitionedConvolver, RefusesUnusableBlocksAndStaysSilent)
{
    const std::vector<float> h (100, 0.5f);
    const struct
    {
        int head, tail, length;
    } refused[] { { 8, 512, 100 }, { 16, 8, 100 }, { 24, 512, 100 }, { 512, 16, 100 }, { 16, 512, -1 } };

    for (const auto& c : refused)
    {
        PartitionedConvolver convolver;
        EXPECT_FALSE (convolver.init (c.head, c.tail, h.data(), c.length)) << c.head << " " << c.tail;
        // After a refused init, process returns 0 for any input.
        EXPECT_EQ (convolver.process (1.0f), 0.0f);
    }

    PartitionedConvolver empty;
    // A null response with length 0 is accepted and gives silence.
    EXPECT_TRUE (empty.init (16, 512, nullptr, 0));
    EXPECT_EQ (empty.process (1.0f), 0.0f);
}

TEST (PartitionedConvolver, ProcessAndResetDoNotAllocate)
{
    // The second length has partitions of every size, the largest transforms cut into slices.
    for (const int length : { 4000, 100000 })
    {
        const auto h = noise (length, 9);
        PartitionedConvolver convolver;
        // 4000 stays within the smaller partitions. 100000 reaches the largest ones, whose
        // transforms are split into slices.
        ASSERT_TRUE (convolver.init (16, 512, h.data(), (int) h.size()));

        float sum = 0.0f;
        // The counter is set up only after init. The reset midway and every process call run while
        // it exists.
        const quorvane::test::AllocationCounter counter;
        for (int n = 0; n < length + 5000; ++n)
        {
            if (n == length / 2)
                convolver.reset();
            // An impulse every 7 samples keeps the output nonzero. The sum check then shows that
            // the convolver really produced output while it did not allocate.
            sum += std::abs (convolver.process (n % 7 == 0 ? 1.0f : 0.0f));
        }

        EXPECT_EQ (counter.allocations(), 0) << length;
        EXPECT_GT (sum, 0.0f);
    }
}
} // namespace tarvex
