#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace quorvane
{
// The twelve host parameters, in the order the host lists them.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

// The seven private parameters: the working mode, the band links and their offsets, linear phase
// and oversampling. They belong to a processor no wrapper publishes.
juce::AudioProcessorValueTreeState::ParameterLayout createInternalParameterLayout();

// "1-Band Nice" .. "3-Band Stress"; a mode's index is character x 3 + band index.
juce::StringArray makeModeChoices();
} // namespace quorvane
