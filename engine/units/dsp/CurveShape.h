#pragma once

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
    float apply (float x) const noexcept;

    std::int32_t type = 0;
    bool invert = false;
    float exponent = 0.1f;
    double base = 1.0;
};

// The same families computed straight from an amount, never inverted; an unknown type passes x
// through unchanged.
float applyCurveShape (int type, float amount, float x) noexcept;
} // namespace tarvex
