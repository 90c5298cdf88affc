/*
 * Maps a curve shape index to its display name.
 */
#include "CurveShapeText.h"

#include <array>

namespace tarvex
{
juce::String curveShapeToText (int shape)
{
    static constexpr std::array<const char*, 6> names { "Lin Exp", "Inv Exp", "Steep", "Smooth 1", "Smooth 2", "Smooth 3" };
    // Clamping makes -3 read "Lin Exp" and 9 read "Smooth 3".
    return names[(size_t) juce::jlimit (0, (int) names.size() - 1, shape)];
}
} // namespace tarvex
