#pragma once

#include <algorithm>

namespace tarvex
{
// Four-point Catmull-Rom reads at a fractional position, from circular delay buffers and from
// linear buffers.
namespace cubic
{
    // The Catmull-Rom segment from p1 (t = 0) to p2 (t = 1).
    inline float interpolate (float p0, float p1, float p2, float p3, float t) noexcept
    {
        const float a = 1.5f * p1 + 0.5f * p3 - (1.5f * p2 + 0.5f * p0);
        const float b = 2.0f * p2 + p0 - (2.5f * p1 + 0.5f * p3);
        const float c = 0.5f * p2 - 0.5f * p0;
        return ((a * t + b) * t + c) * t + p1;
    }

    // The four ring indices around a point `delay` samples behind `index`, and how far the point
    // lies behind i2. The caller keeps 0 <= index < length and delay <= length - 3.
    struct RingTaps
    {
        int i0, i1, i2, i3;
        float fraction;
    };

    inline RingTaps ringTaps (int length, int index, float delay) noexcept
    {
        const int whole = static_cast<int> (delay);
        const float fraction = delay - static_cast<float> (whole);
        const int d = index - whole;
        const auto wrap = [length] (int i) { return i < 0 ? i + length : i; };
        return { wrap (d - 2), wrap (d - 1), wrap (d), wrap (std::min (index, d + 1)), fraction };
    }

    // The segment between ring[i1] and ring[i2], evaluated from the i2 end: the curve is symmetric,
    // and anchoring it at i2 makes every integer delay return the stored sample exactly.
    inline float readRing (const float* ring, const RingTaps& taps) noexcept
    {
        return interpolate (ring[taps.i3], ring[taps.i2], ring[taps.i1], ring[taps.i0], taps.fraction);
    }
} // namespace cubic

// Reads a circular buffer `delay` samples behind position `index`; an integer delay returns the
// stored sample.
inline float readCubicDelay (const float* ring, int length, int index, float delay) noexcept
{
    return cubic::readRing (ring, cubic::ringTaps (length, index, delay));
}

inline void readCubicDelayStereo (const float* ringL, const float* ringR, int length, int index, float delay,
                                  float& outL, float& outR) noexcept
{
    const auto taps = cubic::ringTaps (length, index, delay);
    outL = cubic::readRing (ringL, taps);
    outR = cubic::readRing (ringR, taps);
}

// Reads a linear buffer of `count` samples at a fractional position, holding the edge samples.
inline void interpolateCubicStereo (const float* bufL, const float* bufR, int count, float position,
                                    float& outL, float& outR) noexcept
{
    const int i = static_cast<int> (position);
    const float t = position - static_cast<float> (i);
    const int i0 = std::max (i - 1, 0);
    const int i2 = i + 1 < count ? i + 1 : i;
    const int i3 = i + 2 < count ? i + 2 : i;
    outL = cubic::interpolate (bufL[i0], bufL[i], bufL[i2], bufL[i3], t);
    outR = cubic::interpolate (bufR[i0], bufR[i], bufR[i2], bufR[i3], t);
}
} // namespace tarvex
