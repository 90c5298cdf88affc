#pragma once

// Four-lane float arithmetic for the FFT kernels: SSE on x86-64, plain arrays elsewhere (or when
// TARVEX_FFT_NO_SIMD is defined, which the scalar path's tests use). Loads and stores are
// unaligned so that a caller's array never faults; on aligned data they cost the same.

#if (defined(__SSE2__) || defined(_M_X64)) && ! defined(TARVEX_FFT_NO_SIMD)
 #include <emmintrin.h>
 #define TARVEX_FFT_SSE 1
#else
 #define TARVEX_FFT_SSE 0
#endif

namespace tarvex::fft
{
#if TARVEX_FFT_SSE
struct Lanes
{
    __m128 v;
};

inline Lanes load (const float* p) noexcept { return { _mm_loadu_ps (p) }; }
inline void store (float* p, Lanes a) noexcept { _mm_storeu_ps (p, a.v); }
inline Lanes broadcast (float x) noexcept { return { _mm_set1_ps (x) }; }
inline Lanes operator+ (Lanes a, Lanes b) noexcept { return { _mm_add_ps (a.v, b.v) }; }
inline Lanes operator- (Lanes a, Lanes b) noexcept { return { _mm_sub_ps (a.v, b.v) }; }
inline Lanes operator* (Lanes a, Lanes b) noexcept { return { _mm_mul_ps (a.v, b.v) }; }

// Rows a, b, c, d become columns.
inline void transpose (Lanes& a, Lanes& b, Lanes& c, Lanes& d) noexcept
{
    _MM_TRANSPOSE4_PS (a.v, b.v, c.v, d.v);
}

// (a0 a1 a2 a3) -> (a3 a2 a1 a0)
inline Lanes reverse (Lanes a) noexcept { return { _mm_shuffle_ps (a.v, a.v, _MM_SHUFFLE (0, 1, 2, 3)) }; }

// (re0..re3), (im0..im3) -> (re0 im0 re1 im1), (re2 im2 re3 im3)
inline void interleave (Lanes re, Lanes im, Lanes& low, Lanes& high) noexcept
{
    low = { _mm_unpacklo_ps (re.v, im.v) };
    high = { _mm_unpackhi_ps (re.v, im.v) };
}

// The inverse of interleave.
inline void deinterleave (Lanes low, Lanes high, Lanes& re, Lanes& im) noexcept
{
    re = { _mm_shuffle_ps (low.v, high.v, _MM_SHUFFLE (2, 0, 2, 0)) };
    im = { _mm_shuffle_ps (low.v, high.v, _MM_SHUFFLE (3, 1, 3, 1)) };
}
#else
struct Lanes
{
    float v[4];
};

inline Lanes load (const float* p) noexcept { return { { p[0], p[1], p[2], p[3] } }; }
inline void store (float* p, Lanes a) noexcept
{
    for (int i = 0; i < 4; ++i)
        p[i] = a.v[i];
}
inline Lanes broadcast (float x) noexcept { return { { x, x, x, x } }; }

template <typename Op>
inline Lanes laneWise (Lanes a, Lanes b, Op op) noexcept
{
    return { { op (a.v[0], b.v[0]), op (a.v[1], b.v[1]), op (a.v[2], b.v[2]), op (a.v[3], b.v[3]) } };
}
inline Lanes operator+ (Lanes a, Lanes b) noexcept { return laneWise (a, b, [] (float x, float y) { return x + y; }); }
inline Lanes operator- (Lanes a, Lanes b) noexcept { return laneWise (a, b, [] (float x, float y) { return x - y; }); }
inline Lanes operator* (Lanes a, Lanes b) noexcept { return laneWise (a, b, [] (float x, float y) { return x * y; }); }

inline void transpose (Lanes& a, Lanes& b, Lanes& c, Lanes& d) noexcept
{
    const Lanes rows[4] { a, b, c, d };
    Lanes* const columns[4] { &a, &b, &c, &d };
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            columns[column]->v[row] = rows[row].v[column];
}

inline Lanes reverse (Lanes a) noexcept { return { { a.v[3], a.v[2], a.v[1], a.v[0] } }; }

inline void interleave (Lanes re, Lanes im, Lanes& low, Lanes& high) noexcept
{
    low = { { re.v[0], im.v[0], re.v[1], im.v[1] } };
    high = { { re.v[2], im.v[2], re.v[3], im.v[3] } };
}

inline void deinterleave (Lanes low, Lanes high, Lanes& re, Lanes& im) noexcept
{
    re = { { low.v[0], low.v[2], high.v[0], high.v[2] } };
    im = { { low.v[1], low.v[3], high.v[1], high.v[3] } };
}
#endif

// A complex number in each of four lanes.
struct LaneComplex
{
    Lanes re, im;
};

inline LaneComplex operator+ (LaneComplex a, LaneComplex b) noexcept { return { a.re + b.re, a.im + b.im }; }
inline LaneComplex operator- (LaneComplex a, LaneComplex b) noexcept { return { a.re - b.re, a.im - b.im }; }
inline LaneComplex operator* (LaneComplex a, Lanes scale) noexcept { return { a.re * scale, a.im * scale }; }

// a x (wr + i wi), or a x conj(wr + i wi) for the backward direction.
template <bool forward>
inline LaneComplex rotate (LaneComplex a, Lanes wr, Lanes wi) noexcept
{
    if constexpr (forward)
        return { a.re * wr - a.im * wi, a.re * wi + a.im * wr };
    else
        return { a.re * wr + a.im * wi, a.im * wr - a.re * wi };
}

// a x (-i) forward, a x (+i) backward: the quarter turn of the transform's sign.
template <bool forward>
inline LaneComplex quarterTurn (LaneComplex a) noexcept
{
    const Lanes zero = broadcast (0.0f);
    if constexpr (forward)
        return { a.im, zero - a.re };
    else
        return { zero - a.im, a.re };
}

// A complex vector in the lane domain is stored as four real parts followed by four imaginary parts.
inline LaneComplex loadComplex (const float* p) noexcept { return { load (p), load (p + 4) }; }
inline void storeComplex (float* p, LaneComplex a) noexcept
{
    store (p, a.re);
    store (p + 4, a.im);
}
} // namespace tarvex::fft
