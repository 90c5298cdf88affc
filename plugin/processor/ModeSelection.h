#pragma once

#include "EmbeddedResources.h"

namespace quorvane
{
// One of the nine modes: one, two or three bands (band index 0..2) times the characters "Nice",
// "Push" and "Stress" (0..2).
struct ModePair
{
    int bandIndex = -1;
    int character = -1;

    bool operator== (const ModePair&) const = default;
};

// The pair a mode index names: index = character x 3 + band index.
ModePair modeFromIndex (int modeIndex);
int modeIndexOf (ModePair mode);

// The embedded document of a mode. Pairs outside the table fall back within it: a character
// other than 1 or 2 reads as 0, and so does a band index other than 1 or 2.
const EmbeddedResource& modeDocument (ModePair mode);
} // namespace quorvane
