// quorvane_render: renders audio through the built Quorvane.vst3 in blocks, headless. --help lists
// the options and exit codes (tools/render/RenderArguments.cpp).
//
// Prints the latency the plug-in reports, the output's peak and RMS and the real-time factor.
#include "ExitCode.h"
#include "RenderArguments.h"

#include "AudioFileInput.h"
#include "CommandLineText.h"
#include "WavFileOutput.h"

#include <unistd.h>

#include <iostream>

namespace
{
using namespace quorvane::render;
namespace tools = quorvane::tools;

// A message shows what it names as it was made (see tools::shownArgument), and is printed as it is.
int fail (const juce::String& message, tools::ExitCode code = tools::unusableInput)
{
    std::cerr << "quorvane_render: " << message << std::endl;
    return code;
}

// Renders into the output file (when one is asked for) and prints the summary.
int renderAndReport (juce::AudioPluginInstance& plugin, tools::AudioInput& input, const RenderOptions& options,
                     const Arguments& arguments, const juce::String& modeName)
{
    std::unique_ptr<tools::WavFileOutput> output;
    juce::String error;
    if (! arguments.output.isEmpty())
        if (output = tools::WavFileOutput::create (arguments.output, options.sampleRate, input.getNumChannels(), input.getLengthAtMost(), error);
            output == nullptr)
            return fail (error, tools::outputNotWritten);

    const auto write = [&output] (const juce::AudioBuffer<float>& block, int start, int count)
    {
        return output == nullptr || output->write (block, start, count);
    };
    const auto showProgress = ! arguments.quiet && ::isatty (STDERR_FILENO) != 0;
    const auto result = render (plugin, input, options, write, showProgress ? &std::cerr : nullptr);
    const auto& figures = result.figures;
    if (result.stopped)
        return fail ("interrupted: nothing written", tools::outputNotWritten);
    if (output != nullptr && ! output->finish (error))
        return fail (error, tools::outputNotWritten);

    std::cout << "plug-in:        " << tools::shownArgument (plugin.getName()) << " (" << tools::shownArgument (arguments.plugin) << ")\n"
              << "mode:           " << tools::shownArgument (modeName) << "\n"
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
        std::cout << "written:        " << output->describe() << "\n";
    return result.finite ? tools::success : tools::nonFiniteOutput;
}

std::optional<int> modeIndexFromText (const juce::StringArray& modeNames, const juce::String& text)
{
    const auto index = text.containsOnly ("0123456789") ? text.getIntValue() : modeNames.indexOf (text, true);
    return juce::isPositiveAndBelow (index, modeNames.size()) ? std::optional<int> (index) : std::nullopt;
}

// The input: the file (found into inputFile), or the signal for the length asked for; null with the
// reason in error and the exit code it calls for in code.
std::unique_ptr<tools::AudioInput> openInput (const Arguments& arguments, RenderOptions& options, tools::FoundFile& inputFile,
                                              juce::String& error, tools::ExitCode& code)
{
    if (arguments.input.isEmpty())
    {
        code = tools::badCommandLine;
        error = tools::sampleRateError (options.sampleRate, "--rate");
        if (error.isNotEmpty())
            return nullptr;
        return std::make_unique<tools::TestSignalInput> (arguments.signal, arguments.channels,
                                                         (juce::int64) std::llround (arguments.seconds * options.sampleRate), options.sampleRate);
    }

    inputFile = tools::FoundFile::find (arguments.input, tools::FileOptionKind::file);
    code = inputFile.failureCode();
    auto file = tools::AudioFileInput::open (inputFile, error);
    if (file == nullptr)
        return nullptr;

    if (arguments.sampleRateGiven && file->getSampleRate() != options.sampleRate)
    {
        code = tools::badCommandLine;
        error = inputFile.getFileName() + " is at " + juce::String (file->getSampleRate()) + " Hz, not "
                + juce::String (options.sampleRate) + " Hz";
        return nullptr;
    }
    options.sampleRate = file->getSampleRate();
    error = tools::sampleRateError (options.sampleRate, inputFile.getFileName() + " is at");
    return error.isEmpty() ? std::move (file) : nullptr;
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
    options.align = arguments->align;
    auto exitCode = tools::unusableInput;
    tools::FoundFile inputFile;
    const auto input = openInput (*arguments, options, inputFile, error, exitCode);
    if (input == nullptr)
        return fail (error, exitCode);

    // Found before the output is looked at, which may be neither its module nor in its bundle.
    const auto found = FoundPlugin::find (arguments->plugin);
    if (! arguments->output.isEmpty())
        if (const auto outputError = tools::outputTargetError (arguments->output, { { &inputFile, "the input" },
                                                                                    { &found.getModule(), "the plug-in's module" },
                                                                                    { &found.getBundle(), "the plug-in's bundle" } });
            outputError.isNotEmpty())
            return fail ("--output: " + outputError, tools::badCommandLine);

    auto loaded = loadPlugin (found, options.sampleRate, options.blockSize);
    if (loaded.instance == nullptr)
        return fail (loaded.error, loaded.exitCode);
    auto& plugin = *loaded.instance;

    auto settings = arguments->settings;
    const auto modeNames = modeChoices (plugin);
    if (arguments->mode.isNotEmpty())
    {
        settings.modeIndex = modeIndexFromText (modeNames, arguments->mode);
        if (! settings.modeIndex)
            return fail ("unknown mode " + tools::shownArgument (arguments->mode) + " (one of: " + tools::shownArgument (modeNames.joinIntoString (", "))
                         + ")");
    }

    if (! applyPrivateSettings (plugin, settings))
        return fail ("the plug-in's state could not be read or written");

    for (const auto& [name, text] : arguments->parameterSettings)
    {
        const auto entry = setParameterFromText (plugin, name, text);
        if (! entry)
            return fail ("--set " + tools::shownArgument (name + "=" + text).quoted() + ": " + entry.error);
        std::cout << "set:            " << tools::shownArgument (entry.name) << " = " << tools::shownArgument (entry.text) << "\n";
    }

    // Listed as the render would use them: the mode and every --set applied. The mode reaches the
    // plug-in through its state, which the host's copy of the "Mode" parameter does not follow.
    if (arguments->listParameters)
    {
        const auto* modeParameter = findParameter (plugin, "Mode");
        for (auto* parameter : plugin.getParameters())
            std::cout << tools::shownArgument (parameter->getName (256)) << " = "
                      << tools::shownArgument (parameter == modeParameter && settings.modeIndex ? modeNames[*settings.modeIndex]
                                                                                               : parameter->getCurrentValueAsText())
                      << (parameter->isAutomatable() ? "" : " (not automatable)") << "\n";
        return tools::success;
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
        args.add (tools::argumentText (argv[i])); // file names as the bytes given
    return run (args);
}
