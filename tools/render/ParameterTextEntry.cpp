/*
 * Sets a parameter from typed text only when the parameter's own conversion understood it.
 * numberUnit decides the route. When both end texts read as numbers with one unit, valueOfNumber
 * checks the unit, the range those texts show, and that the conversion lands on the typed number
 * or beside it. Otherwise valueOfOwnText requires the text to match what the parameter shows for
 * the value it converts to. Any failure leaves the parameter untouched, with a reason in error.
 */
#include "ParameterTextEntry.h"

#include "CommandLineNumbers.h"
#include "CommandLineText.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorvane::render
{
namespace
{
    // A value text as number and unit: "-6.0 dB", "-Inf dB", "1500", "70 %".
    struct NumberText
    {
        double number = 0.0;
        juce::String unit;
    };

    // The sign is noted before the digits so that "-Inf dB" gives negative infinity. Otherwise
    // digits and dots are scanned, and the text up to there, sign included, goes to
    // tools::readNumber: "-6.0 dB" gives -6.0 and "dB", and "1500" gives an empty unit. A unit
    // holding anything but letters or % fails, so "1e3" fails too.
    std::optional<NumberText> readNumberText (const juce::String& text)
    {
        const auto trimmed = text.trim();
        auto end = trimmed.getCharPointer();
        const bool negative = *end == '-';
        if (*end == '-' || *end == '+')
            ++end;

        NumberText result;
        if (juce::String (end).startsWithIgnoreCase ("inf"))
        {
            result.number = negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
            end += 3;
        }
        else
        {
            while (juce::CharacterFunctions::isDigit (*end) || *end == '.')
                ++end;
            const auto number = tools::readNumber (juce::String (trimmed.getCharPointer(), end));
            if (! number)
                return std::nullopt;
            result.number = *number;
        }

        result.unit = juce::String (end).trim();
        if (! result.unit.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ%"))
            return std::nullopt;
        return result;
    }

    juce::String textAt (const juce::AudioProcessorParameter& parameter, float value)
    {
        // Trimmed so that padding never spoils the comparisons below.
        return parameter.getText (value, 256).trim();
    }

    std::optional<double> numberAt (const juce::AudioProcessorParameter& parameter, float value)
    {
        const auto shown = readNumberText (textAt (parameter, value));
        return shown ? std::optional<double> (shown->number) : std::nullopt;
    }

    // The nearest number the parameter shows other than shown, from value towards one end.
    std::optional<double> neighbour (const juce::AudioProcessorParameter& parameter, float value, double shown, float direction)
    {
        // Distances double from 1e-6, about 21 probes before reaching 2, each clamped to 0..1.
        // From 0.5 upwards it tries 0.500001, 0.500002, 0.500004 and so on, stopping at the first
        // that shows another number or once an end has been probed.
        for (float step = 1.0e-6f; step < 2.0f; step *= 2.0f)
        {
            const auto probe = juce::jlimit (0.0f, 1.0f, value + direction * step);
            if (const auto number = numberAt (parameter, probe); number && *number != shown)
                return number;
            if (probe == 0.0f || probe == 1.0f)
                break;
        }
        return std::nullopt;
    }

    // The text names one of the parameter's values exactly, as a switch or a choice is written.
    std::optional<float> valueOfOwnText (const juce::AudioProcessorParameter& parameter, const juce::String& text, juce::String& error)
    {
        // A case-insensitive round trip: "off" passes when the value it converts to shows as
        // "Off".
        const auto value = parameter.getValueForText (text);
        if (textAt (parameter, value).equalsIgnoreCase (text))
            return value;

        juce::StringArray texts;
        const auto steps = parameter.getNumSteps();
        // Choices are listed only for at most 64 steps; a continuous parameter gets the plain
        // message.
        for (int i = 0; i < steps && steps <= 64; ++i)
            texts.addIfNotAlreadyThere (textAt (parameter, (float) i / (float) (steps - 1)));
        error = texts.isEmpty() ? juce::String ("not a value it reads") : "not one of " + tools::shownArgument (texts.joinIntoString (", "));
        return std::nullopt;
    }

    std::optional<float> valueOfNumber (const juce::AudioProcessorParameter& parameter, const juce::String& text, const juce::String& unit,
                                        juce::String& error)
    {
        const auto range = tools::shownArgument (textAt (parameter, 0.0f)) + " to " + tools::shownArgument (textAt (parameter, 1.0f));
        const auto typed = readNumberText (text);
        if (! typed || (typed->unit.isNotEmpty() && ! typed->unit.equalsIgnoreCase (unit)))
        {
            error = (unit.isEmpty() ? juce::String ("not a number") : "not a number in " + unit) + " (" + range + ")";
            return std::nullopt;
        }

        // Both end texts read as numbers here, as numberUnit found before this is called; minmax
        // allows texts that fall as the value rises.
        const auto ends = std::minmax ({ *numberAt (parameter, 0.0f), *numberAt (parameter, 1.0f) });
        if (typed->number < ends.first || typed->number > ends.second)
        {
            error = "outside its range " + range;
            return std::nullopt;
        }

        // What the conversion made of it must be the number typed, or the value next to it that
        // the parameter can hold: the typed number lies between that value and its neighbour.
        const auto value = parameter.getValueForText (text);
        const auto taken = numberAt (parameter, value);
        const auto near = [&] (float direction)
        {
            const auto other = neighbour (parameter, value, *taken, direction);
            // Opposite signs mean the typed number lies strictly between the two. With 0.1 dB
            // steps, -5.95 taken as -6.0 beside -5.9 gives 0.05 × -0.05 < 0 and passes, while a
            // reading of -40.0 has both neighbours on one side and fails.
            return other && (typed->number - *taken) * (typed->number - *other) < 0.0;
        };
        if (taken && (*taken == typed->number || near (-1.0f) || near (1.0f)))
            return value;

        error = "the parameter reads it as " + tools::shownArgument (textAt (parameter, value));
        return std::nullopt;
    }

    // The unit of a parameter whose texts are numbers with one unit ("%", "Hz", "dB", or none).
    std::optional<juce::String> numberUnit (const juce::AudioProcessorParameter& parameter)
    {
        const auto lowest = readNumberText (textAt (parameter, 0.0f));
        const auto highest = readNumberText (textAt (parameter, 1.0f));
        // Compared case-sensitively; end texts that are not both numbers, such as a switch's
        // "Off", send the parameter down the text route.
        if (! lowest || ! highest || lowest->unit != highest->unit)
            return std::nullopt;
        return highest->unit;
    }
} // namespace

ParameterTextEntry enterParameterText (juce::AudioProcessorParameter& parameter, const juce::String& text)
{
    ParameterTextEntry entry;
    // Filled even on failure, so the caller's message can name the parameter.
    entry.name = parameter.getName (256);
    const auto trimmed = text.trim();
    const auto unit = numberUnit (parameter);

    if (! parameter.isAutomatable())
        entry.error = "not automatable: a host cannot set it";
    else if (trimmed.isEmpty())
        entry.error = "no value given";
    else if (const auto value = unit ? valueOfNumber (parameter, trimmed, *unit, entry.error) : valueOfOwnText (parameter, trimmed, entry.error))
    {
        parameter.setValueNotifyingHost (*value);
        // Read back after the set, so it shows the value taken rather than the text typed.
        entry.text = parameter.getCurrentValueAsText();
    }
    return entry;
}
} // namespace quorvane::render
