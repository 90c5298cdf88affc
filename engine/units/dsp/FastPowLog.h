#pragma once

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace tarvex
{
// Per-sample powers of ten and decibel conversions for followers, gains and modulation targets
// whose inputs move every sample, where the C library's powf and log10f dominated the
// profile. Each works in double and rounds like its exact form, so it stays within two float ulps
// (far below 1e-6 relative) of it, and gives its results for 0, negatives, infinities and NaN;
// powers of ten whose result would be subnormal or overflow go to std::pow itself. Plain scalar
// arithmetic: no FMA or fast-math assumptions, so results do not depend on the build.
namespace fastPowLog
{
    namespace detail
    {
        constexpr double ln2 = 0.693147180559945309417232121458176568;
        constexpr double log2Of10 = 3.32192809488736234787031942948939018;
        constexpr double log10Of2 = 0.301029995663981195213738894724493027;

        // log2 (m) = 2 / ln2 * atanh (s), s = (m - 1) / (m + 1), as a series in s^2 with the
        // coefficients 2 / (ln2 (2n + 1)). For m in [sqrt 1/2, sqrt 2), s^2 < 0.0295 and the terms
        // up to s^11 leave a relative error below 6e-11.
        constexpr auto log2SeriesCoefficients = []
        {
            std::array<double, 6> c {};
            for (size_t n = 0; n < c.size(); ++n)
                c[n] = 2.0 / (ln2 * static_cast<double> (2 * n + 1));
            return c;
        }();

        template <size_t N>
        constexpr double horner (const std::array<double, N>& c, double x) noexcept
        {
            double sum = c[N - 1];
            for (size_t n = N - 1; n > 0; --n)
                sum = sum * x + c[n - 1];
            return sum;
        }

        // Taylor coefficients of 2^f = e^(f ln2): ln2^n / n!.
        template <size_t N>
        constexpr std::array<double, N> exp2TaylorCoefficients() noexcept
        {
            std::array<double, N> c {};
            c[0] = 1.0;
            for (size_t n = 1; n < N; ++n)
                c[n] = c[n - 1] * ln2 / static_cast<double> (n);
            return c;
        }

        // 2^t splits into 2^k 2^(j / 32) 2^f with f within 1/64 of 0, where the terms up to f^4
        // leave a relative error below 1.3e-12.
        constexpr int exp2TableBits = 5;
        constexpr auto exp2Coefficients = exp2TaylorCoefficients<5>();

        // 2^(j / 32), j = 0..31: the series to f^24 is exact to double precision below f = 1.
        constexpr auto exp2Table = []
        {
            constexpr auto series = exp2TaylorCoefficients<25>();
            std::array<double, size_t { 1 } << exp2TableBits> table {};
            for (size_t j = 0; j < table.size(); ++j)
                table[j] = horner (series, static_cast<double> (j) / static_cast<double> (table.size()));
            return table;
        }();

        // 2^t for |t| < 1000.
        inline double exp2 (double t) noexcept
        {
            // Adding it rounds t to a multiple of 1/32 and leaves the count of 32nds in the low bits.
            constexpr double roundingShift = 0x1.8p52 / (1 << exp2TableBits);
            const double shifted = t + roundingShift;
            const double f = t - (shifted - roundingShift);
            const auto steps = std::bit_cast<std::uint64_t> (shifted);
            const auto j = steps & ((std::uint64_t { 1 } << exp2TableBits) - 1);
            const auto exponentStep = (steps >> exp2TableBits) << 52; // k, wrapping as two's complement
            const double power = exp2Table[j] * horner (exp2Coefficients, f);
            return std::bit_cast<double> (std::bit_cast<std::uint64_t> (power) + exponentStep);
        }

        // log2 (x) for a positive finite x (subnormal floats are normal doubles): x = 2^k m with
        // m in [sqrt 1/2, sqrt 2).
        inline double log2 (float x) noexcept
        {
            constexpr std::uint64_t sqrtHalfBits = 0x3fe6a09e667f3bcdull;
            const auto bits = std::bit_cast<std::uint64_t> (static_cast<double> (x));
            const auto offset = bits - sqrtHalfBits;
            const auto k = static_cast<std::int64_t> (offset) >> 52; // arithmetic shift
            const double m = std::bit_cast<double> (bits - (offset & (0xfffull << 52)));
            const double s = (m - 1.0) / (m + 1.0);
            return static_cast<double> (k) + s * horner (log2SeriesCoefficients, s * s);
        }

        // Powers of two whose float result is normal and finite.
        constexpr double normalExp2Limit = 125.0;
    } // namespace detail

    // std::pow (10.0f, x).
    inline float powerOfTen (float x) noexcept
    {
        const double t = static_cast<double> (x) * detail::log2Of10;
        if (! (std::abs (t) < detail::normalExp2Limit)) // NaN included
            return std::pow (10.0f, x);

        return static_cast<float> (detail::exp2 (t));
    }

    // juce::Decibels::decibelsToGain: 0 at or below the silence floor (and for NaN).
    inline float decibelsToGain (float decibels, float minusInfinityDb) noexcept
    {
        return decibels > minusInfinityDb ? powerOfTen (decibels * 0.05f) : 0.0f;
    }

    // juce::Decibels::gainToDecibels: the silence floor for gains <= 0 (and NaN) and as a lower
    // bound, +inf for an infinite gain. Like the exact form it rounds log10 to float before
    // scaling it by 20.
    inline float gainToDecibels (float gain, float minusInfinityDb) noexcept
    {
        if (! (gain > 0.0f))
            return minusInfinityDb;

        const float log10 = gain <= std::numeric_limits<float>::max()
                                ? static_cast<float> (detail::log2 (gain) * detail::log10Of2)
                                : gain;
        const float decibels = log10 * 20.0f;
        return minusInfinityDb < decibels ? decibels : minusInfinityDb;
    }
} // namespace fastPowLog
} // namespace tarvex
