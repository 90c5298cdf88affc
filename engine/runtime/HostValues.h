#pragma once

#include <array>

namespace tarvex
{
// The engine's eleven control values, driven by the plug-in every block. The same layout lives in
// the facade, the document and the engine context, so a block is copied with one assignment.
struct HostValues
{
    static constexpr int numMacros = 6;

    std::array<float, numMacros> macro {};  // nominally 0..1, read by the Macro sources
    float triggerOffThreshold = 0.4f;      // audio trigger: a held trigger ends below this level
    float triggerOnThreshold = 0.6f;       // audio trigger: a trigger starts above this level
    float dryGain = 0.0f;                  // linear gain of the dry path at the engine output
    float wetGain = 1.0f;                  // linear gain of the wet path at the engine output
    float outputGain = 1.0f;               // linear gain of the whole engine output
};

static_assert (sizeof (HostValues) == 11 * sizeof (float), "HostValues is eleven packed floats");
} // namespace tarvex
