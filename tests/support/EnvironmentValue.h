#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

namespace quorvane::test
{
// A positive whole number from the environment, or fallback when the variable is not set: how
// long stress tests run (QUORVANE_STRESS_SECONDS) and how often (QUORVANE_STRESS_RUNS).
inline int environmentValue (const char* name, int fallback)
{
    const auto* text = std::getenv (name);
    return text != nullptr ? juce::jmax (1, juce::String (text).getIntValue()) : fallback;
}
} // namespace quorvane::test
