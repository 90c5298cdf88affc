/*
 * Tests the cubic readers. readCubicDelay and readCubicDelayStereo read from a circular ring a
 * fractional delay behind an index; whole delays must return the stored sample exactly, and
 * fractional ones must follow a slow sine and cosine. interpolateCubicStereo reads a linear buffer
 * at a fractional position; integer positions must hit stored samples, a ramp must be reproduced,
 * and reads near the end must stay between their neighbours.
 */
#include "units/dsp/CubicInterpolation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tarvex::test
{
namespace
{
    // Fills a ring with values in -1..1 from the caller's seeded generator, so every run sees the
    // same data.
    std::vector<float> randomRing (int length, juce::Random& random)
    {
        std::vector<float> ring (static_cast<size_t> (length));
        for (auto& x : ring)
            x = random.nextFloat() * 2.0f - 1.0f;
        return ring;
    }
} // namespace

TEST (CubicInterpolation, IntegerDelayReadsTheStoredSample)
{
    constexpr int length = 16;
    juce::Random random (7);
    const auto ring = randomRing (length, random);

    for (int index = 0; index < length; ++index)
    {
        // Delay 0 reads the newest sample.
        EXPECT_EQ (readCubicDelay (ring.data(), length, index, 0.0f), ring[static_cast<size_t> (index)]);

        for (int delay = 1; delay <= length - 3; ++delay)
        {
            // The expected slot is delay steps older than index, wrapped: index 2, delay 5 and
            // length 16 give slot 13.
            const auto at = static_cast<size_t> ((index - delay + length) % length);
            EXPECT_EQ (readCubicDelay (ring.data(), length, index, static_cast<float> (delay)), ring[at])
                << "index " << index << " delay " << delay;
        }
    }
}

TEST (CubicInterpolation, FractionalDelayLiesThatFarBehindTheIndex)
{
    // A slow sine stored in a ring: a read between samples lands on the sine between them.
    constexpr int length = 64;
    constexpr double step = 0.05;
    std::vector<float> left (length), right (length);
    const int index = 10;
    for (int i = 0; i < length; ++i)
    {
        // Slot i holds sin(-age*step), so a read at delay d should give sin(-d*step); with index
        // 10, slot 7 has age 3 and holds sin(-0.15).
        const int age = (index - i + length) % length; // samples behind the newest
        left[static_cast<size_t> (i)] = static_cast<float> (std::sin (-age * step));
        right[static_cast<size_t> (i)] = static_cast<float> (std::cos (-age * step));
    }

    for (float delay = 1.25f; delay < 40.0f; delay += 1.7f) // below 1 the newer neighbour is missing
    {
        float l = 0.0f, r = 0.0f;
        readCubicDelayStereo (left.data(), right.data(), length, index, delay, l, r);
        EXPECT_NEAR (l, std::sin (-delay * step), 2.0e-5) << delay;
        EXPECT_NEAR (r, std::cos (-delay * step), 2.0e-5) << delay;
        // The left channel of the stereo read must match the mono read bit for bit.
        EXPECT_EQ (l, readCubicDelay (left.data(), length, index, delay));
    }
}

TEST (CubicInterpolation, LinearBufferReadHoldsItsEdges)
{
    constexpr int count = 8;
    float left[count], right[count];
    for (int i = 0; i < count; ++i)
    {
        left[i] = static_cast<float> (i) * 0.5f; // a ramp, which Catmull-Rom reproduces exactly inside
        right[i] = static_cast<float> (i * i);
    }

    float l = 0.0f, r = 0.0f;
    interpolateCubicStereo (left, right, count, static_cast<float> (count - 1), l, r);
    EXPECT_EQ (l, left[count - 1]);
    EXPECT_EQ (r, right[count - 1]);

    interpolateCubicStereo (left, right, count, 3.0f, l, r);
    EXPECT_EQ (l, left[3]);
    EXPECT_EQ (r, right[3]);

    interpolateCubicStereo (left, right, count, 3.25f, l, r);
    // On the ramp, 3.25 maps to 3.25 * 0.5 = 1.625.
    EXPECT_FLOAT_EQ (l, 1.625f);

    // Past the last full neighbourhood the missing points repeat the current one.
    interpolateCubicStereo (left, right, count, 6.5f, l, r);
    // At 6.5 the neighbour after slot 7 is missing; the result must still fall between left[6] = 3
    // and left[7] = 3.5.
    EXPECT_GT (l, left[6]);
    EXPECT_LT (l, left[7]);
}
} // namespace tarvex::test
