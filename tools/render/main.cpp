// quorvane_render: renders audio through the built Quorvane.vst3 in blocks, headless.
//
//   quorvane_render [--plugin Quorvane.vst3] [--input in.wav | --signal noise|sine|impulse|silence]
//                   [--seconds 5] [--rate 48000] [--block 512] [--channels 2]
//                   [--mode "2-Band Push" | 0..8] [--oversample off|2x|4x] [--linear-phase on|off]
//                   [--set "Band 1 Push=60 %"]... [--bypass] [--realtime] [--output out.wav]
//   quorvane_render --list [--plugin Quorvane.vst3]
//
// Prints the latency the plug-in reports, the output's peak and RMS and the real-time factor.
#include "RenderHost.h"

#include <iostream>

namespace
{
using namespace quorvane::render;

int fail (const juce::String& message)
{
    std::cerr << "quorvane_render: " << message << std::endl;
    return 1;
}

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
    bool listParameters = false;
};

std::optional<int> modeIndexFromText (const juce::StringArray& modeNames, const juce::String& text)
{
    const auto index = text.containsOnly ("0123456789") ? text.getIntValue() : modeNames.indexOf (text, true);
    return juce::isPositiveAndBelow (index, modeNames.size()) ? std::optional<int> (index) : std::nullopt;
}

std::optional<Arguments> parse (const juce::StringArray& args, juce::String& error)
{
    Arguments parsed;
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& option = args[i];
        const auto hasValue = i + 1 < args.size();
        const auto value = hasValue ? args[i + 1] : juce::String();
        const auto takesValue = option != "--bypass" && option != "--realtime" && option != "--list";
        if (takesValue && ! hasValue)
        {
            error = option + " needs a value";
            return std::nullopt;
        }

        if (option == "--plugin") parsed.plugin = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        else if (option == "--input") parsed.input = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        else if (option == "--output") parsed.output = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        else if (option == "--seconds") parsed.seconds = value.getDoubleValue();
        else if (option == "--rate") parsed.render.sampleRate = value.getDoubleValue();
        else if (option == "--block") parsed.render.blockSize = value.getIntValue();
        else if (option == "--channels") parsed.channels = value.getIntValue();
        else if (option == "--set") parsed.parameterSettings.add (value);
        else if (option == "--bypass") parsed.render.bypassed = true;
        else if (option == "--realtime") parsed.render.realtime = true;
        else if (option == "--list") parsed.listParameters = true;
        else if (option == "--signal")
        {
            const auto signal = testSignalFromName (value);
            if (! signal)
            {
                error = "unknown signal " + value;
                return std::nullopt;
            }
            parsed.signal = *signal;
        }
        else if (option == "--mode") parsed.mode = value;
        else if (option == "--oversample")
        {
            const auto index = juce::StringArray { "off", "2x", "4x" }.indexOf (value, true);
            if (index < 0)
            {
                error = "oversampling is off, 2x or 4x";
                return std::nullopt;
            }
            parsed.settings.oversampling = index;
        }
        else if (option == "--linear-phase") parsed.settings.linearPhase = value.equalsIgnoreCase ("on");
        else
        {
            error = "unknown option " + option;
            return std::nullopt;
        }

        if (takesValue)
            ++i;
    }

    if (parsed.render.sampleRate < 8000.0 || parsed.render.blockSize < 1 || parsed.channels < 1 || parsed.channels > 2
        || parsed.seconds <= 0.0)
    {
        error = "rate must be at least 8000, block at least 1, channels 1 or 2, seconds above 0";
        return std::nullopt;
    }
    return parsed;
}

int run (const juce::StringArray& args)
{
    juce::String error;
    const auto arguments = parse (args, error);
    if (! arguments)
        return fail (error);

    auto options = arguments->render;
    juce::AudioBuffer<float> input;
    if (arguments->input != juce::File())
    {
        auto audio = readAudioFile (arguments->input, options.sampleRate);
        if (! audio)
            return fail ("cannot read " + arguments->input.getFullPathName());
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

    for (const auto& setting : arguments->parameterSettings)
    {
        const auto name = setting.upToFirstOccurrenceOf ("=", false, false).trim();
        const auto text = setting.fromFirstOccurrenceOf ("=", false, false).trim();
        if (! setParameterFromText (plugin, name, text))
            return fail ("no parameter called " + name);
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
            return fail ("cannot write " + arguments->output.getFullPathName());
        std::cout << "written:        " << arguments->output.getFullPathName() << "\n";
    }
    return result.finite ? 0 : 2;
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
