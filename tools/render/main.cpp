// quorvane_render: renders audio through the built Quorvane.vst3 in blocks, headless.
//
//   quorvane_render [--plugin Quorvane.vst3] [--input in.wav | --signal noise|sine|impulse|silence]
//                   [--seconds 5] [--rate 48000] [--block 512] [--channels 2]
//                   [--mode "2-Band Push" | 0..8] [--oversample off|2x|4x] [--linear-phase on|off]
//                   [--set "Band 1 Push=60 %"]... [--bypass] [--realtime] [--output out.wav] [--align] [--quiet]
//   quorvane_render --list [--plugin Quorvane.vst3]
//
// Prints the latency the plug-in reports, the output's peak and RMS and the real-time factor.
#include "RenderArguments.h"

#include "AudioFileInput.h"
#include "WavFileOutput.h"

#include <unistd.h>

#include <iostream>

namespace
{
using namespace quorvane::render;
namespace tools = quorvane::tools;

int fail (const juce::String& message)
{
    std::cerr << "quorvane_render: " << message << std::endl;
    return 1;
}

// Renders into the output file (when one is asked for) and prints the summary.
int renderAndReport (juce::AudioPluginInstance& plugin, tools::AudioInput& input, const RenderOptions& options,
                     const Arguments& arguments, const juce::String& modeName)
{
    std::unique_ptr<tools::WavFileOutput> output;
    juce::String error;
    if (arguments.output != juce::File())
        if (output = tools::WavFileOutput::create (arguments.output, options.sampleRate, input.getNumChannels(), error); output == nullptr)
            return fail (error);

    const auto write = [&output] (const juce::AudioBuffer<float>& block, int start, int count)
    {
        return output == nullptr || output->write (block, start, count);
    };
    const auto showProgress = ! arguments.quiet && ::isatty (STDERR_FILENO) != 0;
    const auto result = render (plugin, input, options, write, showProgress ? &std::cerr : nullptr);
    const auto& figures = result.figures;
    if (result.stopped)
        return fail ("interrupted: nothing written");
    if (output != nullptr && ! output->finish (error))
        return fail (error);

    std::cout << "plug-in:        " << plugin.getName() << " (" << arguments.plugin.getFullPathName() << ")\n"
              << "mode:           " << modeName << "\n"
              << "rendered:       " << input.getNumChannels() << " ch, " << result.inputSamples << " samples at "
              << options.sampleRate << " Hz in blocks of " << options.blockSize << (options.realtime ? ", real-time" : ", offline")
              << (options.bypassed ? ", bypassed" : "") << "\n"
              << "latency:        " << tools::summary::latency (result.latencySamples, options.align) << "\n"
              << "output peak:    " << tools::decibelsText (figures.peak) << "\n"
              << "output RMS:     " << tools::decibelsText (figures.rms) << "\n"
              << "real-time:      " << juce::String (result.realTimeFactor, 1) << "x\n";
    for (const auto& warning : result.warnings)
        std::cout << "warning:        " << warning << "\n";
    if (! result.finite)
        std::cout << "warning:        the output holds non-finite samples\n";

    if (output != nullptr)
        std::cout << "written:        " << arguments.output.getFullPathName() << "\n";
    return result.finite ? 0 : 2;
}

std::optional<int> modeIndexFromText (const juce::StringArray& modeNames, const juce::String& text)
{
    const auto index = text.containsOnly ("0123456789") ? text.getIntValue() : modeNames.indexOf (text, true);
    return juce::isPositiveAndBelow (index, modeNames.size()) ? std::optional<int> (index) : std::nullopt;
}

// The input: the file, or the signal for the length asked for; null with the reason in error.
std::unique_ptr<tools::AudioInput> openInput (const Arguments& arguments, RenderOptions& options, juce::String& error)
{
    if (arguments.input == juce::File())
        return std::make_unique<tools::TestSignalInput> (arguments.signal, arguments.channels,
                                                         (juce::int64) std::llround (arguments.seconds * options.sampleRate), options.sampleRate);

    auto file = tools::AudioFileInput::open (arguments.input, error);
    if (file != nullptr)
    {
        options.sampleRate = file->getSampleRate();
        error = tools::sampleRateError (options.sampleRate, arguments.input.getFileName() + " is at");
    }
    return error.isEmpty() ? std::move (file) : nullptr;
}

int run (const juce::StringArray& args)
{
    juce::String error;
    const auto arguments = parseArguments (args, error);
    if (! arguments)
        return fail (error);

    auto options = arguments->render;
    options.align = arguments->align;
    const auto input = openInput (*arguments, options, error);
    if (input == nullptr)
        return fail (error);
    if (const auto rateError = tools::sampleRateError (options.sampleRate, "--rate"); rateError.isNotEmpty())
        return fail (rateError);

    const auto writing = arguments->output != juce::File();
    if (writing)
        if (const auto outputError = tools::outputTargetError (arguments->output, { { arguments->input, "the input" } }); outputError.isNotEmpty())
            return fail ("--output: " + outputError);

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

    for (const auto& setting : arguments->parameterSettings)
    {
        const auto name = setting.upToFirstOccurrenceOf ("=", false, false).trim();
        const auto text = setting.fromFirstOccurrenceOf ("=", false, false).trim();
        if (! setParameterFromText (plugin, name, text))
            return fail ("no parameter called " + name);
    }

    return renderAndReport (plugin, *input, options, *arguments, modeNames[settings.modeIndex.value_or (0)]);
}
} // namespace

int main (int argc, char** argv)
{
    // This thread is the host's message thread: the plug-in's reports arrive here.
    const juce::ScopedJuceInitialiser_GUI juce;
    tools::stopOnSignals();
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));
    return run (args);
}
