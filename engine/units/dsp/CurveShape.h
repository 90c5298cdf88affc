#pragma once

#include <cmath>
#include <cstdint>

namespace tarvex
{
// Bends a value in 0..1 into 0..1 with one of six families, each steered by one amount in 0..1:
// 0 power, 1 exponential, 2 exponential plus power, 3 smoothstep power, 4 symmetric power,
// 5 sigmoid. Owners set the shape once per block from their type and amount parameters and apply
// it per sample. A fresh record is type 0, not inverted, exponent 0.1 and base 1, and is never
// evaluated before its owner's first setShape.
struct CurveShape
{
    // Stores type and invert and derives the exponent and base from the amount. A type outside
    // 0..5 stores the amount as both, and the shape evaluates to 0.
    void setShape (int newType, float amount, bool shouldInvert) noexcept;

    // x in 0..1, not clamped; evaluated at 1 - x when inverted.
    float apply (float x) const noexcept
    {
        const float u = invert ? 1.0f - x : x;

        switch (form)
        {
            case Form::power:                return power (u, exponent);
            case Form::mirroredPower:        return 1.0f - power (1.0f - u, reciprocalExponent);
            case Form::exponential:          return std::pow (exponent, u - 1.0f) * u;
            case Form::exponentialPlusPower:
            {
                const auto exponential = static_cast<float> (std::pow (base, static_cast<double> (u) - 1.0));
                return (0.75f * exponential + (power (u, exponent) + u * u) / 8.0f) * u;
            }
            case Form::mirroredSmoothPower:  return 1.0f - power (smoothstep (1.0f - u), exponent);
            case Form::smoothPower:          return power (smoothstep (u), reciprocalExponent);
            case Form::symmetricPower:
                return 2.0f * u >= 1.0f ? (power (2.0f * u - 1.0f, exponent) + 1.0f) / 2.0f
                                        : (1.0f - power (1.0f - 2.0f * u, exponent)) / 2.0f;
            case Form::sigmoid:              return 0.5f * std::tanh ((u - 0.5f) * exponent) / sigmoidHalfSpan + 0.5f;
            case Form::silent:               break;
        }

        return 0.0f;
    }

    std::int32_t type = 0;
    bool invert = false;
    float exponent = 0.1f;
    double base = 1.0;

private:
    // The evaluation a type and exponent come down to, chosen once in setShape rather than per
    // sample: the power families split at exponent 1 into x^e and its mirror 1 - (1 - x)^(1/e).
    enum class Form : std::uint8_t
    {
        power,
        mirroredPower,
        exponential,
        exponentialPlusPower,
        mirroredSmoothPower,
        smoothPower,
        symmetricPower,
        sigmoid,
        silent
    };

    static float smoothstep (float u) noexcept { return (3.0f - 2.0f * u) * u * u; }

    // x^e. A shape amount of 0.5 gives the exponent 1, the straight shape of most documents: x^1 is
    // x itself for every x, so the power is skipped there.
    static float power (float x, float e) noexcept { return e == 1.0f ? x : std::pow (x, e); }

    Form form = Form::mirroredPower;
    float reciprocalExponent = 10.0f;
    float sigmoidHalfSpan = 1.0f; // tanh (e / 2), of the sigmoid only
};

// The same families computed straight from an amount, never inverted; an unknown type passes x
// through unchanged.
float applyCurveShape (int type, float amount, float x) noexcept;
} // namespace tarvex
