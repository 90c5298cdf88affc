#pragma once

#include "units/dsp/UserCurve.h"

#include <juce_core/juce_core.h>

namespace tarvex
{
// A user-drawn curve: at least two points, x rising from 0 at the first to 1 at the last. Stored
// in documents as the "curvedata" blob: a little-endian signed 32-bit count n, then x, y and curve
// of each point as 32-bit floats; 4 + 12 n bytes, no magic, no version.
class UserCurveData
{
public:
    static constexpr int reservedPoints = 200;

    // The default curve (0, 0, 0) to (1, 1, 0), with room for the reserved points.
    UserCurveData();

    void resetToDefault();

    // Moves one point, keeping the ends at x 0 and 1 and x between the neighbours; its bend stays.
    // An index outside the list changes nothing.
    void movePoint (int index, float x, float y);

    juce::MemoryBlock serialise() const;

    // Reads a blob (null allowed). Anything malformed (a size other than 4 + 12 n, fewer than two
    // points, falling x, ends other than 0 and 1) gives the default curve, never a partial one;
    // out-of-range numbers are clamped. The last point's bend is always 0.
    void parse (const juce::MemoryBlock* blob);

    // Exchanges the point lists, storage and all: nothing is allocated or freed.
    void swapWith (UserCurveData& other) noexcept { points.swapWith (other.points); }

    bool operator== (const UserCurveData& other) const noexcept;

    UserCurvePoints points;
};
} // namespace tarvex
