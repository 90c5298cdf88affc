#pragma once

#include "OutputPath.h"
#include "RenderHost.h"

#include <optional>
#include <vector>

namespace quorvane::render
{
// One --set: a parameter by its name, and the text to type into it.
struct ParameterSetting
{
    juce::String name;
    juce::String text;
};

// The command line of quorvane_render (usageText lists it).
struct Arguments
{
    juce::String plugin = builtPluginBundle().getFullPathName(); // names as typed, found when read (see tools::FoundFile)
    juce::String input;
    tools::OutputPath output;
    TestSignal signal = TestSignal::noise;
    double seconds = 5.0;
    int channels = 2;
    RenderOptions render;
    bool sampleRateGiven = false; // an input file must then be at this rate
    PrivateSettings settings;
    juce::String mode; // a name or an index; resolved against the plug-in's own mode names
    std::vector<ParameterSetting> parameterSettings;
    bool align = false; // the output lined up with the input, the latency's tail flushed
    bool quiet = false; // no progress line
    bool listParameters = false;
    bool help = false;
};

// The arguments, or nothing with the reason in error.
std::optional<Arguments> parseArguments (const juce::StringArray& args, juce::String& error);

// The options and exit codes, for --help and after a bad command line.
const char* usageText();
} // namespace quorvane::render
