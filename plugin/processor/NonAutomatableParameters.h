#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace quorvane
{
// Choice and switch parameters that hosts may show but not automate.
class AudioParameterNonAutomatableChoice final : public juce::AudioParameterChoice
{
public:
    using juce::AudioParameterChoice::AudioParameterChoice;

    bool isAutomatable() const override { return false; }
};

class AudioParameterNonAutomatableBool final : public juce::AudioParameterBool
{
public:
    using juce::AudioParameterBool::AudioParameterBool;

    bool isAutomatable() const override { return false; }
};
} // namespace quorvane
