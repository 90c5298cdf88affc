#pragma once

#include <juce_core/juce_core.h>

namespace tarvex
{
// One point of a user-drawn curve: x and y in 0..1, and the bend (-1..1) of the segment that starts
// at the point. A curve's point list has at least two points, x rising from 0 at the first to 1 at
// the last; the document's user-curve value keeps it so.
struct UserCurvePoint
{
    float x = 0.0f;
    float y = 0.0f;
    float curve = 0.0f;
};

using UserCurvePoints = juce::Array<UserCurvePoint>;

// What a unit evaluates a user curve through: the committed point list of its curve value (set
// once per block in update, after the values were committed) and whether to read it backwards.
struct UserCurveView
{
    const UserCurvePoints* points = nullptr;
    bool invert = false;
};

// The curve's value at x: x is clamped to 0..1 (NaN reads as 0); no curve reads as 0. Audio thread,
// per sample; walks the points from the first.
float evaluateUserCurve (const UserCurveView& view, float x) noexcept;
} // namespace tarvex
