#pragma once

#include "runtime/HostValues.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

namespace quorvane
{
// What one block asks of the engine: the six macros (band pushes after linking, denoise, clipper,
// input gain) and the values of the processor's own control sources.
struct BlockControls
{
    std::array<float, tarvex::HostValues::numMacros> macros {};
    float wetGain = 1.0f;
    float dryGain = 0.0f;
    std::array<float, 2> crossovers {}; // 0..1 on the crossover map
    bool muted = false;
};

// Reads the parameters the block mapping needs through pointers taken once, so a block does no
// look-up by ID and allocates nothing.
class ControlMapping
{
public:
    ControlMapping (juce::AudioProcessorValueTreeState& hostParameters,
                    juce::AudioProcessorValueTreeState& internalParameters);

    // bypassed: the wrapper's bypass is on; it mutes like "Enable" off.
    BlockControls read (bool bypassed) const noexcept;

    // 0 below 0 and for NaN, 1 above 1.
    static float clamp01 (float value) noexcept;

private:
    using Value = const std::atomic<float>*;

    Value band1Push, band2Push, band3Push, band12Crossover, band23Crossover;
    Value inputGain, denoise, clipper, wetGain, dryGain, enable;
    Value band12Link, band12LinkOffset, band23Link, band23LinkOffset;
};
} // namespace quorvane
