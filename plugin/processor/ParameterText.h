#pragma once

#include <juce_core/juce_core.h>

namespace quorvane
{
// Value texts of the parameters and of the editor's crossover knobs. The value-to-text functions
// have the parameter attributes' form (value, maximum length) and ignore the length; the
// text-to-value functions return the raw value, which the parameter clamps to its range.

juce::String percentToText (float value, int maximumLength = 0);
float textToPercent (const juce::String& text);

juce::String frequencyToHzText (float hz, int maximumLength = 0);
float textToHertz (const juce::String& text);

juce::String gainToDecibelText (float gain, int maximumLength = 0);
float textToGain (const juce::String& text);

juce::String boolToOnOffText (bool on, int maximumLength = 0);
bool textToBool (const juce::String& text);

// The crossover range: 20 Hz .. 16 kHz mapped logarithmically onto 0..1 (a ratio of 800). The
// processor's crossover control values use the same map.
float crossoverTo0To1 (float hz);
float crossoverFrom0To1 (float proportion);

// The editor's crossover knobs: "125 Hz", "1.5 kHz", "16 kHz"; typed numbers above 20 are hertz,
// the others kilohertz.
juce::String frequencyToText (float hz);
double textToFrequency (const juce::String& text);
} // namespace quorvane
