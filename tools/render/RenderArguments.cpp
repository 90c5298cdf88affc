#include "RenderArguments.h"

#include <cmath>
#include <limits>

namespace quorvane::render
{
std::optional<Arguments> parseArguments (const juce::StringArray& args, juce::String& error)
{
    Arguments parsed;
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& option = args[i];
        const auto hasValue = i + 1 < args.size();
        const auto value = hasValue ? args[i + 1] : juce::String();
        const auto takesValue = option != "--bypass" && option != "--realtime" && option != "--list" && option != "--align" && option != "--quiet";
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
        else if (option == "--align") parsed.align = true;
        else if (option == "--quiet") parsed.quiet = true;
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
        else if (option == "--linear-phase")
        {
            const auto index = juce::StringArray { "off", "on" }.indexOf (value, true);
            if (index < 0)
            {
                error = "linear phase is on or off";
                return std::nullopt;
            }
            parsed.settings.linearPhase = index == 1;
        }
        else
        {
            error = "unknown option " + option;
            return std::nullopt;
        }

        if (takesValue)
            ++i;
    }

    // Written so that a rate or a length that is not a number fails too.
    const bool rateOk = parsed.render.sampleRate >= 8000.0 && std::isfinite (parsed.render.sampleRate);
    const bool secondsOk = parsed.seconds > 0.0 && rateOk
                        && parsed.seconds * parsed.render.sampleRate < (double) std::numeric_limits<int>::max();
    if (! rateOk || ! secondsOk || parsed.render.blockSize < 1 || parsed.channels < 1 || parsed.channels > 2)
    {
        error = "rate must be at least 8000, block at least 1, channels 1 or 2, seconds above 0 (finite numbers)";
        return std::nullopt;
    }
    return parsed;
}
} // namespace quorvane::render
