#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace tarvex
{
// The text of a choice among fixed names, for the value texts of int parameters; empty for an
// index outside the names.
template <size_t numChoices>
juce::String choiceText (const std::array<const char*, numChoices>& names, int index)
{
    return juce::isPositiveAndBelow (index, (int) numChoices) ? juce::String (names[(size_t) index]) : juce::String();
}
} // namespace tarvex
