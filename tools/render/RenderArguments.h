#pragma once

#include "RenderHost.h"

#include <optional>

namespace quorvane::render
{
// The command line of quorvane_render (see its main.cpp).
struct Arguments
{
    juce::File plugin = builtPluginBundle();
    juce::File input, output;
    TestSignal signal = TestSignal::noise;
    double seconds = 5.0;
    int channels = 2;
    RenderOptions render;
    PrivateSettings settings;
    juce::String mode; // a name or an index; resolved against the plug-in's own mode names
    juce::StringArray parameterSettings; // "Name=text"
    bool align = false; // the output lined up with the input, the latency's tail flushed
    bool quiet = false; // no progress line
    bool listParameters = false;
};

// The arguments, or nothing with the reason in error.
std::optional<Arguments> parseArguments (const juce::StringArray& args, juce::String& error);
} // namespace quorvane::render
