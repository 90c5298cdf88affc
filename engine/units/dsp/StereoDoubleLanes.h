#pragma once

// A left and a right double in one value, for stereo filters whose two channels run the very same
// operations: SSE2 lanes on x86-64, a plain pair elsewhere. The build targets baseline x86-64
// (no FMA) and nothing here fuses or reorders, so each lane rounds exactly as the scalar double
// code would, NaN and infinity included.

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
 #define TARVEX_STEREO_DOUBLE_LANES_SSE2 1
#else
 #define TARVEX_STEREO_DOUBLE_LANES_SSE2 0
#endif

namespace tarvex
{
#if TARVEX_STEREO_DOUBLE_LANES_SSE2
struct StereoDoubleLanes
{
    __m128d v;

    static StereoDoubleLanes broadcast (double x) noexcept { return { _mm_set1_pd (x) }; }

    // Widened exactly, as a float-to-double conversion is.
    static StereoDoubleLanes fromFloats (float left, float right) noexcept
    {
        return { _mm_cvtps_pd (_mm_setr_ps (left, right, 0.0f, 0.0f)) };
    }

    // Rounded to float per lane in the current rounding mode, as static_cast<float> does.
    void toFloats (float& left, float& right) const noexcept
    {
        const __m128 narrowed = _mm_cvtpd_ps (v);
        left = _mm_cvtss_f32 (narrowed);
        right = _mm_cvtss_f32 (_mm_shuffle_ps (narrowed, narrowed, _MM_SHUFFLE (1, 1, 1, 1)));
    }

    friend StereoDoubleLanes operator+ (StereoDoubleLanes a, StereoDoubleLanes b) noexcept { return { _mm_add_pd (a.v, b.v) }; }
    friend StereoDoubleLanes operator- (StereoDoubleLanes a, StereoDoubleLanes b) noexcept { return { _mm_sub_pd (a.v, b.v) }; }
    friend StereoDoubleLanes operator* (StereoDoubleLanes a, StereoDoubleLanes b) noexcept { return { _mm_mul_pd (a.v, b.v) }; }
};
#else
struct StereoDoubleLanes
{
    double left, right;

    static StereoDoubleLanes broadcast (double x) noexcept { return { x, x }; }
    static StereoDoubleLanes fromFloats (float l, float r) noexcept { return { l, r }; }

    void toFloats (float& l, float& r) const noexcept
    {
        l = static_cast<float> (left);
        r = static_cast<float> (right);
    }

    friend StereoDoubleLanes operator+ (StereoDoubleLanes a, StereoDoubleLanes b) noexcept { return { a.left + b.left, a.right + b.right }; }
    friend StereoDoubleLanes operator- (StereoDoubleLanes a, StereoDoubleLanes b) noexcept { return { a.left - b.left, a.right - b.right }; }
    friend StereoDoubleLanes operator* (StereoDoubleLanes a, StereoDoubleLanes b) noexcept { return { a.left * b.left, a.right * b.right }; }
};
#endif
} // namespace tarvex

#undef TARVEX_STEREO_DOUBLE_LANES_SSE2
