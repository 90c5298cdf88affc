#pragma once

#include <juce_core/juce_core.h>

namespace tarvex
{
// A MIDI note number as editors show it: name and octave, middle C (60) being "C4".
juce::String midiNoteToText (int note);
} // namespace tarvex
