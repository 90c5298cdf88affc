/*
 * Turns a shape type and an amount into an exponent and base, and picks the evaluation form once,
 * so that the per-sample apply only switches on that form. applyCurveShape builds a temporary
 * record for a one-off read.
 */
#include "CurveShape.h"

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
            // Types 0 and 2 feed 1 - amount into steepness, so amount 0.5 gives exponent 1 for
            // type 0.
            case 0:  return { steepness (1.0f - amount), amount };
            case 1:  return { std::exp ((1.0f - amount) * 50.0f), amount };
            // The base is a double because amount 0 gives e^200, beyond float range; amount 1
            // gives e^10.
            case 2:  return { steepness (1.0f - amount * 0.5f), std::exp (200.0 - 190.0 * static_cast<double> (amount)) };
            case 3:  return { steepness (amount), amount };
            case 4:  return { amount * 18.0f + 1.0f, amount };
            case 5:  return { amount * 15.0f + 5.0f, amount };
            default: return { amount, amount };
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

    // Derived once here, so that each sample computes exactly what it computed from the exponent.
    reciprocalExponent = 1.0f / exponent;
    // For example, type 0 with amount 0.25 gives steepness (0.75) = 5.5, which is steep, so the
    // form is x^5.5.
    const bool steep = exponent >= 1.0f;

    switch (newType)
    {
        case 0:  form = steep ? Form::power : Form::mirroredPower; break;
        case 1:  form = Form::exponential; break;
        case 2:  form = Form::exponentialPlusPower; break;
        case 3:  form = steep ? Form::mirroredSmoothPower : Form::smoothPower; break;
        case 4:  form = Form::symmetricPower; break;
        // Dividing by tanh (e / 2) makes u = 0 and u = 1 land exactly on 0 and 1.
        case 5:  form = Form::sigmoid; sigmoidHalfSpan = std::tanh (exponent / 2.0f); break;
        default: form = Form::silent; break;
    }
}

float applyCurveShape (int type, float amount, float x) noexcept
{
    // An unknown type returns x here, whereas setShape would make such a type evaluate to 0.
    if (! isKnownType (type))
        return x;

    CurveShape shape;
    shape.setShape (type, amount, false);
    return shape.apply (x);
}
} // namespace tarvex
