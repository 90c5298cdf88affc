#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quorvane::RadioButtonGroup
{
/** Turns button index on and every other one off; only the button turned on reports it, at once
    (its radio group's switch-offs report too). */
void select (const juce::Array<juce::Button*>& buttons, int index);

/** The position of the first button that is on, or -1. */
int firstSelected (const juce::Array<juce::Button*>& buttons);
} // namespace quorvane::RadioButtonGroup
