#include "support/AllocationCounter.h"
#include "units/dsp/PartitionedConvolver.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <cmath>
#include <vector>

namespace tarvex
{
namespace
{
    std::vector<float> noise (int n, int seed)
    {
        juce::Random random (seed);
        std::vector<float> v ((size_t) n);
        for (auto& x : v)
            x = random.nextFloat() * 2.0f - 1.0f;
        return v;
    }

    std::vector<double> directConvolution (const std::vector<float>& h, const std::vector<float>& x)
    {
        std::vector<double> y (x.size(), 0.0);
        for (size_t n = 0; n < x.size(); ++n)
            for (size_t k = 0; k < h.size() && k <= n; ++k)
                y[n] += (double) h[k] * (double) x[n - k];
        return y;
    }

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

    for (const int length : { 1, 15, 16, 17, 511, 512, 513, 10000 })
    {
        const auto h = noise (length, length);
        const auto expected = directConvolution (h, x);

        PartitionedConvolver convolver;
        ASSERT_TRUE (convolver.init (16, 512, h.data(), length));
        expectMatches (convolver, expected, x, length);

        convolver.reset();
        expectMatches (convolver, expected, x, length);
    }
}

TEST (PartitionedConvolver, ConvolversSharingAResponseKeepTheirOwnHistory)
{
    const auto h = noise (3000, 7);
    const auto response = PartitionedImpulseResponse::create (h.data(), (int) h.size(), 16, 512);
    ASSERT_NE (response, nullptr);

    PartitionedConvolver a, b;
    a.init (response);
    b.init (response);
    const auto xa = noise (5000, 2), xb = noise (5000, 3);
    const auto ya = directConvolution (h, xa), yb = directConvolution (h, xb);

    for (size_t n = 0; n < xa.size(); ++n)
    {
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
        EXPECT_EQ (convolver.process (1.0f), 0.0f);
    }

    PartitionedConvolver empty;
    EXPECT_TRUE (empty.init (16, 512, nullptr, 0));
    EXPECT_EQ (empty.process (1.0f), 0.0f);
}

TEST (PartitionedConvolver, ProcessAndResetDoNotAllocate)
{
    const auto h = noise (4000, 9);
    PartitionedConvolver convolver;
    ASSERT_TRUE (convolver.init (16, 512, h.data(), (int) h.size()));

    float sum = 0.0f;
    const quorvane::test::AllocationCounter counter;
    for (int n = 0; n < 5000; ++n)
    {
        if (n == 2500)
            convolver.reset();
        sum += std::abs (convolver.process (n % 7 == 0 ? 1.0f : 0.0f));
    }

    EXPECT_EQ (counter.allocations(), 0);
    EXPECT_GT (sum, 0.0f);
}
} // namespace tarvex
