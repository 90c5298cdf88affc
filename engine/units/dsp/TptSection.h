#pragma once

namespace tarvex
{
// The three outputs of one trapezoidal (topology-preserving) state-variable step.
template <typename T>
struct TptOutputs
{
    T highPass, bandPass, lowPass;
};

// One sample through a trapezoidal state-variable section with integrator gain g, damping k
// and h = 1 / ((k + g) g + 1), advancing the states s1 and s2. x = hp + k bp + lp holds.
template <typename T>
inline TptOutputs<T> tptStep (T x, T g, T k, T h, T& s1, T& s2) noexcept
{
    const T highPass = (x - (g + k) * s1 - s2) * h;
    const T bandPass = g * highPass + s1;
    s1 = g * highPass + bandPass;
    const T lowPass = g * bandPass + s2;
    s2 = g * bandPass + lowPass;
    return { highPass, bandPass, lowPass };
}
} // namespace tarvex
