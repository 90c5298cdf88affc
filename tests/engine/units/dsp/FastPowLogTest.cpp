/*
 * Compares fastPowLog's power of ten and decibel conversions with std::pow and juce::Decibels over
 * a wide sweep of floats, requiring a relative error of at most one millionth. It also pins exact
 * results at unity, tens, silence and infinity. The sweep mixes a coarse pass over every 32-bit
 * pattern, a fine pass over the ranges the decibel forms use, and special values.
 * relativeDifference scores NaN or infinity mismatches as infinite, so they always fail.
 */
#include "units/dsp/FastPowLog.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

namespace tarvex::test
{
namespace
{
    // The decibel floor given to both implementations; gains at or below it read as this value,
    // and this value reads back as gain 0.
    constexpr float silenceDecibels = -100.0f;
    constexpr float infinity = std::numeric_limits<float>::infinity();

    // Every 4096th bit pattern (both signs, subnormals, infinities, NaNs), every 61st float where
    // the decibel forms are used (gains 2^-20..2^8, arguments -8..8 of the power of ten), and the
    // special values.
    std::vector<float> sweptInputs()
    {
        std::vector<float> inputs;
        // A step of 4096 visits 2^20 of the 2^32 patterns, covering every exponent and sign.
        for (std::uint64_t bits = 0; bits <= 0xffffffffull; bits += 4096)
            inputs.push_back (std::bit_cast<float> (static_cast<std::uint32_t> (bits)));

        // Adding 61 to the bits walks upward through neighbouring floats from 2^-20 to 256.
        // Negating and dividing by 32 adds arguments down to -8: 256 gives -8.
        for (float x = 0x1p-20f; x < 256.0f; x = std::bit_cast<float> (std::bit_cast<std::uint32_t> (x) + 61))
        {
            inputs.push_back (x);
            inputs.push_back (-x * 0.03125f);
        }

        const float specials[] { 0.0f, -0.0f, 1.0f, -1.0f, 10.0f, 0.1f, 0.05f, 1.0e-5f, -100.0f, -99.99999f, 37.9f, 38.6f, -45.0f,
                                 std::numeric_limits<float>::denorm_min(), -std::numeric_limits<float>::denorm_min(),
                                 std::numeric_limits<float>::min(), -std::numeric_limits<float>::min(),
                                 std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                                 infinity, -infinity, std::numeric_limits<float>::quiet_NaN() };
        inputs.insert (inputs.end(), std::begin (specials), std::end (specials));
        return inputs;
    }

    // 0 where both agree exactly (NaN with NaN, the same infinity), infinity where only one is
    // NaN or infinite, the relative difference otherwise.
    double relativeDifference (float fast, float exact)
    {
        if (std::isnan (fast) || std::isnan (exact))
            return std::isnan (fast) && std::isnan (exact) ? 0.0 : HUGE_VAL;
        if (fast == exact)
            return 0.0;
        if (std::isinf (fast) || std::isinf (exact))
            return HUGE_VAL;
        // The error is taken relative to the exact value, in double so the subtraction itself
        // loses nothing.
        return std::abs (static_cast<double> (fast) - exact) / std::abs (static_cast<double> (exact));
    }
} // namespace

TEST (FastPowLog, StaysWithinAMillionthOfTheExactFormsOverTheWholeFloatRange)
{
    const struct
    {
        const char* name;
        std::function<float (float)> fast, exact;
    } forms[] {
        { "powerOfTen", fastPowLog::powerOfTen, [] (float x) { return std::pow (10.0f, x); } },
        { "decibelsToGain",
          [] (float x) { return fastPowLog::decibelsToGain (x, silenceDecibels); },
          [] (float x) { return juce::Decibels::decibelsToGain (x, silenceDecibels); } },
        { "gainToDecibels",
          [] (float x) { return fastPowLog::gainToDecibels (x, silenceDecibels); },
          [] (float x) { return juce::Decibels::gainToDecibels (x, silenceDecibels); } },
        // A floor far below the subnormal gains, so that their logarithms count too.
        { "gainToDecibels, floor -1000 dB",
          [] (float x) { return fastPowLog::gainToDecibels (x, -1000.0f); },
          [] (float x) { return juce::Decibels::gainToDecibels (x, -1000.0f); } },
    };

    const auto inputs = sweptInputs();

    for (const auto& form : forms)
    {
        double worst = 0.0;
        float worstInput = 0.0f;
        for (const float x : inputs)
        {
            const double difference = relativeDifference (form.fast (x), form.exact (x));
            // Only the worst case is kept, so a failure reports the input that caused it.
            if (difference > worst)
            {
                worst = difference;
                worstInput = x;
            }
        }

        EXPECT_LE (worst, 1.0e-6) << form.name << " at " << worstInput;
    }
}

TEST (FastPowLog, UnityAndSilenceAreExact)
{
    EXPECT_EQ (fastPowLog::powerOfTen (0.0f), 1.0f);
    EXPECT_EQ (fastPowLog::powerOfTen (-0.0f), 1.0f);
    EXPECT_EQ (fastPowLog::powerOfTen (1.0f), 10.0f);
    EXPECT_EQ (fastPowLog::powerOfTen (2.0f), 100.0f);
    EXPECT_EQ (fastPowLog::decibelsToGain (0.0f, silenceDecibels), 1.0f);
    EXPECT_EQ (fastPowLog::decibelsToGain (silenceDecibels, silenceDecibels), 0.0f);
    EXPECT_EQ (fastPowLog::gainToDecibels (1.0f, silenceDecibels), 0.0f);
    // Gain 10 must give exactly 20 dB, with no rounding error.
    EXPECT_EQ (fastPowLog::gainToDecibels (10.0f, silenceDecibels), 20.0f);
    EXPECT_EQ (fastPowLog::gainToDecibels (0.0f, silenceDecibels), silenceDecibels);
    EXPECT_EQ (fastPowLog::gainToDecibels (-0.0f, silenceDecibels), silenceDecibels);
    // The smallest subnormal lies far below the -100 dB floor, so it reads as the floor.
    EXPECT_EQ (fastPowLog::gainToDecibels (std::numeric_limits<float>::denorm_min(), silenceDecibels), silenceDecibels);
    // Infinite gain passes through as infinite decibels rather than being clamped.
    EXPECT_EQ (fastPowLog::gainToDecibels (infinity, silenceDecibels), infinity);
}
} // namespace tarvex::test
