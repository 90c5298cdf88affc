#pragma once

#include <juce_core/juce_core.h>

namespace tarvex
{
// The names of the six curve shapes that response and envelope curves choose from: "Lin Exp",
// "Inv Exp", "Steep", "Smooth 1", "Smooth 2", "Smooth 3". A value outside 0..5 names the nearest.
juce::String curveShapeToText (int shape);
} // namespace tarvex
