#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace quorvane
{
// A switch that keeps the normalised value a host set, between the steps too, and plays as its
// nearest step (on from 0.5). Its raw value is that normalised value, so the saved state holds it
// and a restore gives the host back what it set: no host is ever told a value it did not set.
class AudioParameterHostValueBool final : public juce::AudioParameterBool
{
public:
    using juce::AudioParameterBool::AudioParameterBool;

    const juce::NormalisableRange<float>& getNormalisableRange() const override { return unsnapped; }

private:
    const juce::NormalisableRange<float> unsnapped { 0.0f, 1.0f };
};
} // namespace quorvane
