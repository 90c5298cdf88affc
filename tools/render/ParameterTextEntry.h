#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace quorvane::render
{
// What came of typing a parameter's value as text.
struct ParameterTextEntry
{
    juce::String name;  // the parameter's own name
    juce::String text;  // the parameter's own text for the value it took
    juce::String error; // why nothing was set; empty when the value was set
    explicit operator bool() const { return error.isEmpty(); }
};

// Sets a parameter from text through its own text conversion, as a host's text entry does, but
// only when that conversion understood the text. A parameter's conversion reads anything: "+40 dB"
// as -40 dB, "true" as Off, "loud" as 0 dB. So the text must be one of the parameter's own texts
// (switches and choices), or a number inside the range its texts show, in their unit or without
// one, that the conversion reads as that number (give or take the parameter's resolution).
ParameterTextEntry enterParameterText (juce::AudioProcessorParameter& parameter, const juce::String& text);
} // namespace quorvane::render
