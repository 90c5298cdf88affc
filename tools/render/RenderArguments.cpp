/*
 * Reads quorvane_render's command line into Arguments in one pass from left to right. Switches set
 * flags. Every other token must be a known --option, which consumes the next token as its value
 * and checks it at once. The first problem ends the parse with its message in error and no result.
 * A repeated option overwrites the earlier value, except --set, whose settings accumulate in
 * order; defaults come from the Arguments member initialisers.
 */
#include "RenderArguments.h"

#include "CommandLineFiles.h"
#include "CommandLineNumbers.h"
#include "CommandLineText.h"

namespace quorvane::render
{
namespace
{
    namespace numbers = tools::numberOptions;

    // These options take no value. "-h" is the one without the leading --, and it shares the last
    // branch below with --help.
    const juce::StringArray switches { "--bypass", "--realtime", "--list", "--align", "--quiet", "--help", "-h" };
    // Options that consume the next argument as their value.
    const juce::StringArray valueOptions { "--plugin", "--input", "--output", "--seconds", "--rate", "--block", "--channels",
                                           "--set", "--signal", "--mode", "--oversample", "--linear-phase" };
} // namespace

std::optional<Arguments> parseArguments (const juce::StringArray& args, juce::String& error)
{
    Arguments parsed;
    // Stores the message and yields an empty result, so each check can return it directly.
    const auto fail = [&error] (const juce::String& message) -> std::optional<Arguments>
    {
        error = message;
        return std::nullopt;
    };

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& option = args[i];
        // Switches are tested before the -- prefix check, which "-h" would fail.
        if (switches.contains (option))
        {
            if (option == "--bypass") parsed.render.bypassed = true;
            else if (option == "--realtime") parsed.render.realtime = true;
            else if (option == "--list") parsed.listParameters = true;
            else if (option == "--align") parsed.align = true;
            else if (option == "--quiet") parsed.quiet = true;
            else parsed.help = true;
            continue;
        }
        // A bare token such as in.wav is rejected here rather than taken as a file.
        if (! option.startsWith ("--"))
            return fail ("unexpected " + tools::shownArgument (option).quoted() + " (options start with --)");
        if (! valueOptions.contains (option))
            return fail ("unknown option " + tools::shownArgument (option));
        if (i + 1 >= args.size())
            return fail (option + " needs a value");

        // The next argument is taken as the value whatever it is: "--seconds --quiet" reads
        // "--quiet" as the seconds value, not as a switch.
        const auto value = args[++i];
        const auto invalid = [&] (const juce::String& expected) { return fail (tools::optionError (option, value, expected)); };

        if (option == "--output")
        {
            // These readers are handed error themselves, so a failure returns here without a
            // message of its own.
            const auto output = tools::readOutputOption (option, value, error);
            if (! output) return std::nullopt;
            parsed.output = *output;
        }
        else if (option == "--plugin" || option == "--input")
        {
            // --plugin names a bundle folder and --input a file, which the reader is told through
            // kind.
            const auto kind = option == "--plugin" ? tools::FileOptionKind::bundle : tools::FileOptionKind::file;
            const auto name = tools::readFileOption (option, value, error, kind);
            if (! name) return std::nullopt;
            (option == "--plugin" ? parsed.plugin : parsed.input) = *name;
        }
        else if (option == "--seconds")
        {
            if (! numbers::seconds.readInto (value, parsed.seconds)) return invalid (numbers::seconds.expected);
        }
        else if (option == "--rate")
        {
            if (! numbers::sampleRate.readInto (value, parsed.render.sampleRate)) return invalid (numbers::sampleRate.expected);
            // Kept apart from the rate so that an explicit 48000 can be told from the default one.
            parsed.sampleRateGiven = true;
        }
        else if (option == "--block")
        {
            if (! numbers::blockSize.readInto (value, parsed.render.blockSize)) return invalid (numbers::blockSize.expected);
        }
        else if (option == "--channels")
        {
            if (! numbers::channels.readInto (value, parsed.channels)) return invalid (numbers::channels.expected);
        }
        else if (option == "--set")
        {
            // Split at the first "=", so the value may itself hold one: "Band 1 Push=60 %" gives
            // the name "Band 1 Push" and the text "60 %". Without any "=", upToFirstOccurrenceOf
            // returns the whole value, hence the containsChar test.
            const auto name = value.upToFirstOccurrenceOf ("=", false, false).trim();
            if (! value.containsChar ('=') || name.isEmpty())
                return invalid ("\"Name=value\", a parameter by its name (--list shows them)");
            // Matched case-insensitively, as findParameter matches names.
            if (name.equalsIgnoreCase ("Mode"))
                return invalid ("the mode is not a parameter a host sets: use --mode");
            parsed.parameterSettings.push_back ({ name, value.fromFirstOccurrenceOf ("=", false, false).trim() });
        }
        else if (option == "--signal")
        {
            const auto signal = testSignalFromName (value);
            if (! signal) return invalid ("noise, sine, impulse, silence or sweep");
            parsed.signal = *signal;
        }
        else if (option == "--mode") parsed.mode = value;
        else if (option == "--oversample")
        {
            // The index in this list, found ignoring case, is the oversampling code itself: "2X"
            // gives 1.
            const auto index = juce::StringArray { "off", "2x", "4x" }.indexOf (value, true);
            if (index < 0) return invalid ("off, 2x or 4x");
            parsed.settings.oversampling = index;
        }
        else if (option == "--linear-phase")
        {
            const auto index = juce::StringArray { "off", "on" }.indexOf (value, true);
            if (index < 0) return invalid ("on or off");
            parsed.settings.linearPhase = index == 1;
        }
    }
    // Combinations such as --input with --signal are not checked here.
    return parsed;
}

// A string literal, so the pointer stays valid for the whole run.
const char* usageText()
{
    return "usage: quorvane_render [options]   (renders audio through the built Quorvane.vst3, headless)\n"
           "       quorvane_render --help | -h   (this text)\n"
           "  plug-in:   --plugin Quorvane.vst3 (default: the module of this build)\n"
           "  audio in:  --input in.wav (mono or stereo, played at its own rate; a --rate given must match it)\n"
           "             | --signal noise|sine|impulse|silence|sweep [--seconds 5] [--channels 2]\n"
           "             --rate 48000 --block 512 --realtime (default: offline, waiting for the engine's builds;\n"
           "             --realtime plays each block once its audio is due, as a live host does)\n"
           "  settings:  --mode \"2-Band Push\"|0..8 --oversample off|2x|4x --linear-phase off|on\n"
           "             --set \"Name=value\" (a parameter by its name, the value in its own texts: \"Band 1 Push=60 %\",\n"
           "             \"Input Gain=-6 dB\", \"Band 1/2 Xover=1500 Hz\", \"Enable=Off\"; repeatable; the mode only by --mode)\n"
           "             --bypass (the host's bypass)\n"
           "  out:       --output out.wav (32-bit float) --quiet (no progress line)\n"
           "             --align (the output starts at the input's first sample and runs to its end, the tail flushed;\n"
           "             without it the output is delayed by the latency the plug-in reports)\n"
           "             --list (the parameters the host sees, with their texts as --mode and --set leave them)\n"
           "  exit:      0 done, 1 bad command line, 2 unusable file, plug-in, mode or parameter value,\n"
           "             3 output not written (or interrupted, or a relative name read from a working folder that was removed),\n"
           "             4 output holds NaN or infinite samples\n"
           "  engine documents: scripts/render --document --help (tarvex_render's options);\n"
           "             both tools' options in tables: docs/render-hosts.md\n";
}
} // namespace quorvane::render
