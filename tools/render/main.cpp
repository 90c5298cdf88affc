// quorvane_render: renders audio through the built Quorvane.vst3 in blocks, headless. --help lists
// the options and exit codes (tools/render/RenderArguments.cpp).
//
// Prints the latency the plug-in reports, the output's peak and RMS and the real-time factor.
#include "ExitCode.h"
#include "RenderArguments.h"

#include <iostream>

namespace
{
using namespace quorvane::render;
namespace tools = quorvane::tools;

int fail (const juce::String& message, tools::ExitCode code = tools::unusableInput)
{
    std::cerr << "quorvane_render: " << message << std::endl;
    return code;
}

std::optional<int> modeIndexFromText (const juce::StringArray& modeNames, const juce::String& text)
{
    const auto index = text.containsOnly ("0123456789") ? text.getIntValue() : modeNames.indexOf (text, true);
    return juce::isPositiveAndBelow (index, modeNames.size()) ? std::optional<int> (index) : std::nullopt;
}

int run (const juce::StringArray& args)
{
    juce::String error;
    const auto arguments = parseArguments (args, error);
    if (! arguments)
        return fail (error + "\n" + juce::String (usageText()).trimEnd(), tools::badCommandLine);
    if (arguments->help)
    {
        std::cout << usageText();
        return tools::success;
    }

    auto options = arguments->render;
    juce::AudioBuffer<float> input;
    if (arguments->input != juce::File())
    {
        double fileRate = 0.0;
        auto audio = readAudioFile (arguments->input, fileRate);
        if (! audio)
            return fail ("cannot read " + arguments->input.getFullPathName());
        if (arguments->sampleRateGiven && fileRate != options.sampleRate)
            return fail (arguments->input.getFileName() + " is at " + juce::String (fileRate) + " Hz, not " + juce::String (options.sampleRate) + " Hz",
                         tools::badCommandLine);
        options.sampleRate = fileRate;
        input = std::move (*audio);
        if (input.getNumChannels() > 2)
            return fail ("the plug-in takes mono or stereo input");
    }
    else
    {
        input = makeTestSignal (arguments->signal, arguments->channels,
                                (int) std::lround (arguments->seconds * options.sampleRate), options.sampleRate);
    }

    auto loaded = loadPlugin (arguments->plugin, options.sampleRate, options.blockSize);
    if (loaded.instance == nullptr)
        return fail (loaded.error);
    auto& plugin = *loaded.instance;

    if (arguments->listParameters)
    {
        for (auto* parameter : plugin.getParameters())
            std::cout << parameter->getName (256) << " = " << parameter->getCurrentValueAsText()
                      << (parameter->isAutomatable() ? "" : " (not automatable)") << "\n";
        return 0;
    }

    auto settings = arguments->settings;
    const auto modeNames = modeChoices (plugin);
    if (arguments->mode.isNotEmpty())
    {
        settings.modeIndex = modeIndexFromText (modeNames, arguments->mode);
        if (! settings.modeIndex)
            return fail ("unknown mode " + arguments->mode + " (one of: " + modeNames.joinIntoString (", ") + ")");
    }

    if (! applyPrivateSettings (plugin, settings))
        return fail ("the plug-in's state could not be read or written");

    for (const auto& [name, text] : arguments->parameterSettings)
    {
        const auto entry = setParameterFromText (plugin, name, text);
        if (! entry)
            return fail ("--set " + (name + "=" + text).quoted() + ": " + entry.error);
        std::cout << "set:            " << entry.name << " = " << entry.text << "\n";
    }

    const auto result = render (plugin, input, options);

    std::cout << "plug-in:        " << plugin.getName() << " (" << arguments->plugin.getFullPathName() << ")\n"
              << "mode:           " << modeNames[settings.modeIndex.value_or (0)] << "\n"
              << "rendered:       " << input.getNumChannels() << " ch, " << input.getNumSamples() << " samples at "
              << options.sampleRate << " Hz in blocks of " << options.blockSize << (options.realtime ? ", real-time" : ", offline")
              << (options.bypassed ? ", bypassed" : "") << "\n"
              << "latency:        " << result.latencySamples << " samples\n"
              << "output peak:    " << juce::Decibels::gainToDecibels (result.peak) << " dBFS\n"
              << "output RMS:     " << juce::Decibels::gainToDecibels (result.rms) << " dBFS\n"
              << "real-time:      " << result.realTimeFactor << "x\n";
    if (! result.finite)
        std::cout << "warning:        the output holds non-finite samples\n";

    if (arguments->output != juce::File())
    {
        if (! writeWavFile (arguments->output, result.output, options.sampleRate))
            return fail ("cannot write " + arguments->output.getFullPathName(), tools::outputNotWritten);
        std::cout << "written:        " << arguments->output.getFullPathName() << "\n";
    }
    return result.finite ? tools::success : tools::nonFiniteOutput;
}
} // namespace

int main (int argc, char** argv)
{
    // This thread is the host's message thread: the plug-in's reports arrive here.
    const juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));
    return run (args);
}
