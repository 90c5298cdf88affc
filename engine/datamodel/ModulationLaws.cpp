/*
 * Each value law adds the scaled amount to the value in its own space (plain units, octaves or
 * semitones) and then clamps it. Each limit law solves that same law for the two amounts that land
 * exactly on the range ends, and limits the amount to them.
 */
#include "ModulationLaws.h"

#include <algorithm>
#include <cmath>

namespace tarvex::ModulationLaws
{
namespace
{
// The amount itself while it lies within lower..upper, else the bound it passed; not a number
// gives the lower bound.
template <typename T>
T limitAmount (T amount, T lower, T upper) noexcept
{
    // Upper is tested first, so NaN fails both comparisons and falls through to lower.
    if (amount > upper)
        return upper;

    return amount >= lower ? amount : lower;
}

constexpr float keyTrackSpan = 96.0f;
} // namespace

float linearValue (float value, float minValue, float maxValue, float amount) noexcept
{
    return clampLowOnNaN (value + amount * (maxValue - minValue), minValue, maxValue);
}

float linearAmountLimit (float value, float minValue, float maxValue, float amount) noexcept
{
    const float range = maxValue - minValue;
    // For example, with a range of 0..10 and a value of 4, the amount is held to -0.4..0.6,
    // because 4 + 0.6 x 10 reaches 10.
    return limitAmount (amount, (minValue - value) / range, (maxValue - value) / range);
}

float frequencyValue (float value, float minValue, float maxValue, float amount) noexcept
{
    const float octaves = std::log2 (maxValue / minValue);
    return clampLowOnNaN (value * std::exp2 (amount * octaves), minValue, maxValue);
}

float frequencyAmountLimit (float value, float minValue, float maxValue, float amount) noexcept
{
    const double v = value, lo = minValue, hi = maxValue;
    const double octaves = std::log2 (hi / lo);
    // For example, 20..20480 Hz spans 10 octaves, so at 640 Hz the bounds are log2 (20/640) / 10 =
    // -0.5 and log2 (32) / 10 = 0.5.
    return (float) limitAmount ((double) amount, std::log2 (lo / v) / octaves, std::log2 (hi / v) / octaves);
}

float keyTrackValue (float offsetSemitones, float amount) noexcept
{
    return clampLowOnNaN (offsetSemitones + keyTrackSpan * amount, -keyTrackSpan, keyTrackSpan);
}

float keyTrackAmountLimit (float amount) noexcept
{
    // nearbyint rounds halves to the even neighbour, as everywhere in the engine.
    return unitAmountLimit (std::nearbyint (keyTrackSpan * amount) / keyTrackSpan);
}

float switchValue (float value, float amount) noexcept
{
    // A sum of exactly 0.5 switches on; NaN compares false and gives off.
    return value + amount >= 0.5f ? 1.0f : 0.0f;
}

float unitAmountLimit (float amount) noexcept
{
    return clampLowOnNaN (amount, -1.0f, 1.0f);
}
} // namespace tarvex::ModulationLaws
