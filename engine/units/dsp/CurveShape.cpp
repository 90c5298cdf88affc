#include "CurveShape.h"

#include <cmath>

namespace tarvex
{
namespace
{
    constexpr int numShapeTypes = 6;

    bool isKnownType (int type) noexcept { return type >= 0 && type < numShapeTypes; }

    // The bend of the power families: 1 at 0.5, up to 10 towards 1 and down to 1/10 towards 0.
    float steepness (float v) noexcept
    {
        return v >= 0.5f ? (v - 0.5f) * 18.0f + 1.0f
                         : 1.0f / ((0.5f - v) * 18.0f + 1.0f);
    }

    struct ShapeParameters
    {
        float exponent;
        double base;
    };

    ShapeParameters deriveParameters (int type, float amount) noexcept
    {
        switch (type)
        {
            case 0:  return { steepness (1.0f - amount), amount };
            case 1:  return { std::exp ((1.0f - amount) * 50.0f), amount };
            case 2:  return { steepness (1.0f - amount * 0.5f), std::exp (200.0 - 190.0 * static_cast<double> (amount)) };
            case 3:  return { steepness (amount), amount };
            case 4:  return { amount * 18.0f + 1.0f, amount };
            case 5:  return { amount * 15.0f + 5.0f, amount };
            default: return { amount, amount };
        }
    }

    float smoothstep (float u) noexcept { return (3.0f - 2.0f * u) * u * u; }

    // x^e. A shape amount of 0.5 gives the exponent 1, the straight shape of most documents: x^1 is
    // x itself for every x, so the power is skipped there.
    float power (float x, float e) noexcept { return e == 1.0f ? x : std::pow (x, e); }

    float evaluate (int type, float e, double base, float x) noexcept
    {
        switch (type)
        {
            case 0:
                return e >= 1.0f ? power (x, e) : 1.0f - power (1.0f - x, 1.0f / e);

            case 1:
                return std::pow (e, x - 1.0f) * x;

            case 2:
            {
                const auto exponential = static_cast<float> (std::pow (base, static_cast<double> (x) - 1.0));
                return (0.75f * exponential + (power (x, e) + x * x) / 8.0f) * x;
            }

            case 3:
                return e >= 1.0f ? 1.0f - power (smoothstep (1.0f - x), e)
                                 : power (smoothstep (x), 1.0f / e);

            case 4:
                return 2.0f * x >= 1.0f ? (power (2.0f * x - 1.0f, e) + 1.0f) / 2.0f
                                        : (1.0f - power (1.0f - 2.0f * x, e)) / 2.0f;

            case 5:
                return 0.5f * std::tanh ((x - 0.5f) * e) / std::tanh (e / 2.0f) + 0.5f;

            default:
                return 0.0f;
        }
    }
} // namespace

void CurveShape::setShape (int newType, float amount, bool shouldInvert) noexcept
{
    type = newType;
    invert = shouldInvert;
    const auto parameters = deriveParameters (newType, amount);
    exponent = parameters.exponent;
    base = parameters.base;
}

float CurveShape::apply (float x) const noexcept
{
    return evaluate (type, exponent, base, invert ? 1.0f - x : x);
}

float applyCurveShape (int type, float amount, float x) noexcept
{
    if (! isKnownType (type))
        return x;

    const auto parameters = deriveParameters (type, amount);
    return evaluate (type, parameters.exponent, parameters.base, x);
}
} // namespace tarvex
