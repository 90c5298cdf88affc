#include "units/dsp/FftSetup.h"

#include "units/dsp/FftLanes.h"

#include <cmath>
#include <type_traits>
#include <utility>

namespace tarvex
{
namespace
{
using namespace fft;

constexpr int maxPasses = 13;
constexpr double twoPi = 6.283185307179586476925286766559;

//==============================================================================
// Butterflies: b[t] = sum over r of a[r] x e^(-+2 pi i r t / radix), the sign by direction.

template <int radix, bool forward>
inline void butterfly (const LaneComplex* a, LaneComplex* b) noexcept
{
    if constexpr (radix == 2)
    {
        b[0] = a[0] + a[1];
        b[1] = a[0] - a[1];
    }
    else if constexpr (radix == 3)
    {
        const auto half = broadcast (0.5f);
        const auto sine = broadcast (forward ? -0.86602540378443865f : 0.86602540378443865f);
        const auto sum = a[1] + a[2];
        const auto difference = a[1] - a[2];
        const auto middle = a[0] - sum * half;
        const LaneComplex turned { Lanes {} - difference.im * sine, difference.re * sine };
        b[0] = a[0] + sum;
        b[1] = middle + turned;
        b[2] = middle - turned;
    }
    else if constexpr (radix == 4)
    {
        const auto t0 = a[0] + a[2];
        const auto t1 = a[0] - a[2];
        const auto t2 = a[1] + a[3];
        const auto t3 = quarterTurn<forward> (a[1] - a[3]);
        b[0] = t0 + t2;
        b[1] = t1 + t3;
        b[2] = t0 - t2;
        b[3] = t1 - t3;
    }
    else
    {
        static_assert (radix == 5);
        const auto c1 = broadcast (0.30901699437494742f);  // cos 2pi/5
        const auto c2 = broadcast (-0.80901699437494742f); // cos 4pi/5
        const float sign = forward ? -1.0f : 1.0f;
        const auto s1 = broadcast (sign * 0.95105651629515357f); // sin 2pi/5
        const auto s2 = broadcast (sign * 0.58778525229247313f); // sin 4pi/5

        const auto t1 = a[1] + a[4];
        const auto t2 = a[2] + a[3];
        const auto d1 = a[1] - a[4];
        const auto d2 = a[2] - a[3];
        const auto m1 = a[0] + t1 * c1 + t2 * c2;
        const auto m2 = a[0] + t1 * c2 + t2 * c1;
        const auto u1 = d1 * s1 + d2 * s2;
        const auto u2 = d1 * s2 - d2 * s1;
        const LaneComplex n1 { Lanes {} - u1.im, u1.re }; // i x u1
        const LaneComplex n2 { Lanes {} - u2.im, u2.re };

        b[0] = a[0] + t1 + t2;
        b[1] = m1 + n1;
        b[4] = m1 - n1;
        b[2] = m2 + n2;
        b[3] = m2 - n2;
    }
}

//==============================================================================
// One self-sorting (Stockham) pass, decimation in frequency, on arrays of lane vectors: a lane
// vector e sits at floats 8e .. 8e+7. The sub-transforms still to do have length radix x m and
// stride `stride`; in and out are natural order at the start and the end of all passes.

template <int radix, bool forward>
void runPass (const float* in, float* out, int m, int stride, const float* twiddles) noexcept
{
    for (int j = 0; j < m; ++j)
    {
        Lanes wr[radix], wi[radix];
        for (int t = 1; t < radix; ++t)
        {
            wr[t] = broadcast (twiddles[2 * ((radix - 1) * j + t - 1)]);
            wi[t] = broadcast (twiddles[2 * ((radix - 1) * j + t - 1) + 1]);
        }

        for (int q = 0; q < stride; ++q)
        {
            LaneComplex a[radix], b[radix];
            for (int r = 0; r < radix; ++r)
                a[r] = loadComplex (in + 8 * (q + stride * (j + r * m)));

            butterfly<radix, forward> (a, b);

            float* const target = out + 8 * (q + stride * radix * j);
            storeComplex (target, b[0]);
            for (int t = 1; t < radix; ++t)
                storeComplex (target + 8 * stride * t, rotate<forward> (b[t], wr[t], wi[t]));
        }
    }
}

// Runs every pass; returns the array holding the result (the other one of the pair than the
// one it started in when the pass count is odd).
template <bool forward>
float* runPasses (const FftSetup& setup, float* source, float* other) noexcept
{
    const float* twiddles = setup.passTwiddles;
    int length = setup.factors[0];
    int stride = 1;

    for (int pass = 0; pass < setup.factors[1]; ++pass)
    {
        const int radix = setup.factors[2 + pass];
        const int m = length / radix;

        switch (radix)
        {
            case 2: runPass<2, forward> (source, other, m, stride, twiddles); break;
            case 3: runPass<3, forward> (source, other, m, stride, twiddles); break;
            case 4: runPass<4, forward> (source, other, m, stride, twiddles); break;
            default: runPass<5, forward> (source, other, m, stride, twiddles); break;
        }

        twiddles += 2 * m * (radix - 1);
        stride *= radix;
        length = m;
        std::swap (source, other);
    }

    return source;
}

//==============================================================================
// Complex transform of C = 4M values: lane l transforms x[4m + l] (M points); the lane step then
// forms X[k + qM] = sum over l of W^(lk) Y_l[k] x (-i)^(lq), four bins k at a time.

void complexForward (const FftSetup& setup, const float* input, float* output, float* work) noexcept
{
    const int laneLength = setup.factors[0];
    const bool evenPasses = setup.factors[1] % 2 == 0;

    // Start where the last pass will end in work, so the lane step can write the output.
    float* const start = evenPasses ? work : output;
    for (int e = 0; e < laneLength; ++e)
    {
        Lanes re, im;
        deinterleave (load (input + 8 * e), load (input + 8 * e + 4), re, im);
        store (start + 8 * e, re);
        store (start + 8 * e + 4, im);
    }

    const float* const lanes = runPasses<true> (setup, start, start == work ? output : work);

    for (int k = 0; k < laneLength; k += 4)
    {
        const float* const source = lanes + 8 * k;
        LaneComplex y[4] { { load (source), load (source + 4) },
                           { load (source + 8), load (source + 12) },
                           { load (source + 16), load (source + 20) },
                           { load (source + 24), load (source + 28) } };
        transpose (y[0].re, y[1].re, y[2].re, y[3].re);
        transpose (y[0].im, y[1].im, y[2].im, y[3].im);

        const float* const twiddles = setup.combinationTwiddles + 6 * k;
        for (int l = 1; l < 4; ++l)
            y[l] = rotate<true> (y[l], load (twiddles + 8 * (l - 1)), load (twiddles + 8 * (l - 1) + 4));

        LaneComplex x[4];
        butterfly<4, true> (y, x);

        for (int q = 0; q < 4; ++q)
        {
            Lanes low, high;
            interleave (x[q].re, x[q].im, low, high);
            store (output + 2 * (k + q * laneLength), low);
            store (output + 2 * (k + q * laneLength) + 4, high);
        }
    }
}

void complexInverse (const FftSetup& setup, const float* input, float* output, float* work) noexcept
{
    const int laneLength = setup.factors[0];

    // The lane step reads all four quarters of the input for each group: it must not write there.
    for (int k = 0; k < laneLength; k += 4)
    {
        LaneComplex x[4], y[4];
        for (int q = 0; q < 4; ++q)
            deinterleave (load (input + 2 * (k + q * laneLength)),
                          load (input + 2 * (k + q * laneLength) + 4),
                          x[q].re, x[q].im);

        butterfly<4, false> (x, y);

        const float* const twiddles = setup.combinationTwiddles + 6 * k;
        for (int l = 1; l < 4; ++l)
            y[l] = rotate<false> (y[l], load (twiddles + 8 * (l - 1)), load (twiddles + 8 * (l - 1) + 4));

        transpose (y[0].re, y[1].re, y[2].re, y[3].re);
        transpose (y[0].im, y[1].im, y[2].im, y[3].im);
        for (int j = 0; j < 4; ++j)
            storeComplex (work + 8 * (k + j), y[j]);
    }

    const float* const lanes = runPasses<false> (setup, work, output);

    for (int e = 0; e < laneLength; ++e)
    {
        Lanes low, high;
        interleave (load (lanes + 8 * e), load (lanes + 8 * e + 4), low, high);
        store (output + 8 * e, low);
        store (output + 8 * e + 4, high);
    }
}

//==============================================================================
// Real transform of N values as the complex transform of z[n] = x[2n] + i x[2n+1] (H = N/2
// points): with E and O the spectra of the even and odd samples,
// X[k] = E[k] + W^k O[k] and X[H-k] = conj(E[k] - W^k O[k]), W = e^(-2 pi i / N).
// The split (forward) and its inverse, the merge, work on bin k and its mirror H-k together,
// given Z[k] = (ar, ai), conj Z[H-k] = (br, bi) and W^k = (wr, wi); T is float or Lanes.

template <typename T>
inline T splat (float x) noexcept
{
    if constexpr (std::is_same_v<T, float>)
        return x;
    else
        return broadcast (x);
}

template <typename T>
inline void splitBins (T ar, T ai, T br, T bi, T wr, T wi, T& lowRe, T& lowIm, T& highRe, T& highIm) noexcept
{
    const T half = splat<T> (0.5f);
    const T er = (ar + br) * half, ei = (ai + bi) * half;  // E[k]
    const T orr = (ai - bi) * half, oi = (br - ar) * half; // O[k]
    const T tr = wr * orr - wi * oi, ti = wr * oi + wi * orr;
    lowRe = er + tr;
    lowIm = ei + ti;
    highRe = er - tr;
    highIm = ti - ei;
}

// From X[k] and conj X[H-k]: Z[k] = 2E + i 2O and Z[H-k] = conj(2E) + i conj(2O).
template <typename T>
inline void mergeBins (T ar, T ai, T br, T bi, T wr, T wi, T& lowRe, T& lowIm, T& highRe, T& highIm) noexcept
{
    const T er = ar + br, ei = ai + bi;
    const T dr = ar - br, di = ai - bi;
    const T orr = dr * wr + di * wi, oi = di * wr - dr * wi; // d x conj(W^k)
    lowRe = er - oi;
    lowIm = ei + orr;
    highRe = er + oi;
    highIm = orr - ei;
}

// Bins 1 .. H/2 with their mirrors, four at a time while a group and its mirror stay apart.
// Every group reads both its halves before writing, so input may be output.
template <bool forward>
void splitOrMerge (const FftSetup& setup, const float* input, float* output) noexcept
{
    const int half = setup.size / 2;
    const float* const cosines = setup.splitTwiddles;
    const float* const sines = setup.splitTwiddles + setup.size / 4 + 1;
    const auto combine = [] (auto&&... args)
    {
        if constexpr (forward)
            splitBins (args...);
        else
            mergeBins (args...);
    };

    int k = 1;
    for (; 2 * k + 6 < half; k += 4)
    {
        const int mirror = half - k - 3;
        Lanes ar, ai, mr, mi, lowRe, lowIm, highRe, highIm, first, second;
        deinterleave (load (input + 2 * k), load (input + 2 * k + 4), ar, ai);
        deinterleave (load (input + 2 * mirror), load (input + 2 * mirror + 4), mr, mi);

        combine (ar, ai, reverse (mr), Lanes {} - reverse (mi), load (cosines + k), load (sines + k),
                 lowRe, lowIm, highRe, highIm);

        interleave (lowRe, lowIm, first, second);
        store (output + 2 * k, first);
        store (output + 2 * k + 4, second);
        interleave (reverse (highRe), reverse (highIm), first, second);
        store (output + 2 * mirror, first);
        store (output + 2 * mirror + 4, second);
    }

    for (; k <= half / 2; ++k)
    {
        float lowRe, lowIm, highRe, highIm;
        combine (input[2 * k], input[2 * k + 1], input[2 * (half - k)], -input[2 * (half - k) + 1],
                 cosines[k], sines[k], lowRe, lowIm, highRe, highIm);

        // Bin H/2 is its own mirror: the low result, written last, is the one kept.
        output[2 * (half - k)] = highRe;
        output[2 * (half - k) + 1] = highIm;
        output[2 * k] = lowRe;
        output[2 * k + 1] = lowIm;
    }
}

void realForward (const FftSetup& setup, const float* input, float* output, float* work) noexcept
{
    complexForward (setup, input, output, work);

    const float z0re = output[0], z0im = output[1];
    output[0] = z0re + z0im; // DC
    output[1] = z0re - z0im; // Nyquist
    splitOrMerge<true> (setup, output, output);
}

void realInverse (const FftSetup& setup, const float* input, float* output, float* work) noexcept
{
    const float dc = input[0], nyquist = input[1];
    output[0] = dc + nyquist;
    output[1] = dc - nyquist;
    splitOrMerge<false> (setup, input, output);
    complexInverse (setup, output, output, work);
}

//==============================================================================

// Splits length into radices 4, then 2, 3 and 5; false when another prime remains.
bool factorise (int length, std::array<int, 15>& factors)
{
    int count = 0;
    for (const int radix : { 4, 2, 3, 5 })
    {
        while (length % radix == 0)
        {
            if (count == maxPasses)
                return false;

            factors[2 + count++] = radix;
            length /= radix;
        }
    }

    factors[1] = count;
    return length == 1;
}

// e^(-2 pi i x numerator / denominator) as (cos, -sin), computed in double.
void writeTwiddle (float* target, long long numerator, long long denominator)
{
    const double angle = twoPi * static_cast<double> (numerator) / static_cast<double> (denominator);
    target[0] = static_cast<float> (std::cos (angle));
    target[1] = static_cast<float> (-std::sin (angle));
}
} // namespace

FftSetupPtr createFftSetup (int size, FftKind kind)
{
    const bool isComplex = kind == FftKind::complex;
    if (size <= 0 || size % (isComplex ? 16 : 32) != 0)
        return nullptr;

    const int complexSize = isComplex ? size : size / 2;
    const int laneLength = complexSize / 4;

    auto setup = std::make_unique<FftSetup>();
    setup->factors[0] = laneLength;
    if (! factorise (laneLength, setup->factors))
        return nullptr;

    setup->size = size;
    setup->vectorCount = laneLength;
    setup->kind = kind;

    int passFloats = 0;
    for (int pass = 0, length = laneLength; pass < setup->factors[1]; ++pass)
    {
        const int radix = setup->factors[2 + pass];
        length /= radix;
        passFloats += 2 * length * (radix - 1);
    }

    const int combinationFloats = 6 * laneLength;
    const int splitFloats = isComplex ? 0 : 2 * (size / 4 + 1);
    setup->coefficients.allocate (static_cast<size_t> (combinationFloats + passFloats + splitFloats));

    float* const combination = setup->coefficients.data();
    float* const passes = combination + combinationFloats;
    float* const split = passes + passFloats;

    // Lane step: per group of four bins, (cos, -sin) of W^(lk) for l = 1, 2, 3 as lane vectors.
    for (int k = 0; k < laneLength; ++k)
    {
        for (int l = 1; l < 4; ++l)
        {
            float twiddle[2];
            writeTwiddle (twiddle, static_cast<long long> (l) * k, complexSize);
            float* const group = combination + 6 * (k & ~3) + 8 * (l - 1) + (k & 3);
            group[0] = twiddle[0];
            group[4] = twiddle[1];
        }
    }

    float* twiddle = passes;
    for (int pass = 0, length = laneLength; pass < setup->factors[1]; ++pass)
    {
        const int radix = setup->factors[2 + pass];
        const int m = length / radix;
        for (int j = 0; j < m; ++j)
            for (int t = 1; t < radix; ++t, twiddle += 2)
                writeTwiddle (twiddle, static_cast<long long> (j) * t, length);
        length = m;
    }

    // Split step: cosines of bins 0 .. N/4, then the negated sines, so four bins load at once.
    for (int k = 0; k <= size / 4 && ! isComplex; ++k)
    {
        float twiddle[2];
        writeTwiddle (twiddle, k, size);
        split[k] = twiddle[0];
        split[size / 4 + 1 + k] = twiddle[1];
    }

    setup->combinationTwiddles = combination;
    setup->passTwiddles = passes;
    setup->splitTwiddles = isComplex ? nullptr : split;
    setup->fallbackWork.allocate (static_cast<size_t> (setup->getWorkSize()));
    return setup;
}

void performFft (const FftSetup& setup, const float* input, float* output, float* work, FftDirection direction) noexcept
{
    if (work == nullptr)
        work = setup.fallbackWork.data();

    const bool forward = direction == FftDirection::forward;

    if (setup.kind == FftKind::complex)
    {
        if (forward)
            complexForward (setup, input, output, work);
        else
            complexInverse (setup, input, output, work);
    }
    else
    {
        if (forward)
            realForward (setup, input, output, work);
        else
            realInverse (setup, input, output, work);
    }
}
} // namespace tarvex
