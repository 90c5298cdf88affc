#pragma once

#include "processor/QuorvaneAudioProcessor.h"

#include <gtest/gtest.h>

namespace quorvane::test
{
// Sets a parameter to a raw (unnormalised) value as the host or the editor would.
inline void setRaw (juce::AudioProcessorValueTreeState& parameters, const char* id, float raw)
{
    auto* parameter = parameters.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (raw));
}

inline float getRaw (juce::AudioProcessorValueTreeState& parameters, const char* id)
{
    return parameters.getRawParameterValue (id)->load();
}
} // namespace quorvane::test
