#include "ControlMapping.h"

#include "ParameterIds.h"
#include "ParameterText.h"

namespace quorvane
{
namespace
{
    const std::atomic<float>* rawValue (juce::AudioProcessorValueTreeState& parameters, const char* id)
    {
        auto* value = parameters.getRawParameterValue (id);
        jassert (value != nullptr); // every ID the mapping reads is in its layout
        return value;
    }

    float load (const std::atomic<float>* value) noexcept
    {
        return value->load (std::memory_order_relaxed);
    }
} // namespace

ControlMapping::ControlMapping (juce::AudioProcessorValueTreeState& host, juce::AudioProcessorValueTreeState& internal)
    : band1Push (rawValue (host, ParameterIds::band1Push)),
      band2Push (rawValue (host, ParameterIds::band2Push)),
      band3Push (rawValue (host, ParameterIds::band3Push)),
      band12Crossover (rawValue (host, ParameterIds::band12Crossover)),
      band23Crossover (rawValue (host, ParameterIds::band23Crossover)),
      inputGain (rawValue (host, ParameterIds::inputGain)),
      denoise (rawValue (host, ParameterIds::denoise)),
      clipper (rawValue (host, ParameterIds::clipper)),
      wetGain (rawValue (host, ParameterIds::wetGain)),
      dryGain (rawValue (host, ParameterIds::dryGain)),
      enable (rawValue (host, ParameterIds::enable)),
      band12Link (rawValue (internal, ParameterIds::band12Link)),
      band12LinkOffset (rawValue (internal, ParameterIds::band12LinkOffset)),
      band23Link (rawValue (internal, ParameterIds::band23Link)),
      band23LinkOffset (rawValue (internal, ParameterIds::band23LinkOffset))
{
}

float ControlMapping::clamp01 (float value) noexcept
{
    if (! (value > 0.0f)) // also NaN
        return 0.0f;
    return value > 1.0f ? 1.0f : value;
}

BlockControls ControlMapping::read (bool bypassed) const noexcept
{
    // A linked band follows the band below it plus its offset; the chain uses the unclamped value
    // so that band 3 can come back into range from an overshooting band 2.
    const auto push1 = load (band1Push);
    const auto push2 = load (band12Link) > 0.5f ? push1 + load (band12LinkOffset) : load (band2Push);
    const auto push3 = load (band23Link) > 0.5f ? push2 + load (band23LinkOffset) : load (band3Push);

    BlockControls controls;
    controls.macros = { clamp01 (push1), clamp01 (push2), clamp01 (push3),
                        clamp01 (load (denoise)), clamp01 (load (clipper)), clamp01 (load (inputGain)) };

    // Muting keeps the engine running and only swaps the wet path for the dry one. "Enable" holds
    // what the host set and plays as its nearest step. The control sources get values within their
    // targets' ranges whatever a restored state held.
    controls.muted = bypassed || ! (load (enable) >= 0.5f);
    controls.wetGain = controls.muted ? 0.0f : clamp01 (load (wetGain));
    controls.dryGain = controls.muted ? 1.0f : clamp01 (load (dryGain));
    controls.crossovers = { clamp01 (crossoverTo0To1 (load (band12Crossover))),
                            clamp01 (crossoverTo0To1 (load (band23Crossover))) };
    return controls;
}
} // namespace quorvane
