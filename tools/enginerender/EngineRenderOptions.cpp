/*
 * Parses the tool's command line into EngineRenderOptions and supplies the usage text. Arguments
 * are read left to right: switches set flags, value options consume the next argument, and any
 * bare argument is the document. A later option of the same kind overwrites an earlier one, except
 * --macro, --note, --set and --probe, which accumulate. A document is required unless --types is
 * given.
 */
#include "EngineRenderOptions.h"

#include "CommandLineFiles.h"
#include "CommandLineNumbers.h"
#include "CommandLineText.h"

#include <cmath>

namespace quorvane::enginerender
{
namespace
{
    // Each name listed here is a flag. "--list" is the final else below, so a switch added here
    // without its own branch would set list.
    const juce::StringArray switches { "--realtime", "--playing", "--list", "--align", "--quiet", "--types" };
    // A name listed here consumes the next argument. A name missing from this list is rejected as
    // unknown even if a branch below handles it.
    const juce::StringArray valueOptions { "--document", "--output", "--input", "--sidechain", "--signal", "--sidechain-signal",
                                           "--frequency", "--level", "--seconds", "--rate", "--block", "--channels", "--macro",
                                           "--bpm", "--note", "--set", "--probe" };

    using tools::readNumberInRange;
    namespace numbers = tools::numberOptions;

    // "50 %" or a plain 0..1.
    std::optional<double> unitValue (const juce::String& text)
    {
        const auto trimmed = text.trim();
        if (trimmed.endsWithChar ('%'))
        {
            // "50%" reads 50 and yields 0.5; a percentage below 0 or above 100 is refused.
            const auto percent = readNumberInRange (trimmed.dropLastCharacters (1), 0.0, 100.0);
            return percent ? std::optional<double> (*percent / 100.0) : std::nullopt;
        }
        // Without "%" the number must lie in 0..1, so "50" is refused rather than read as a
        // percentage.
        return readNumberInRange (trimmed, 0.0, 1.0);
    }

    // "start,key,velocity,length": seconds, MIDI key, 1..127 or 0..1 with a decimal point, seconds.
    std::optional<NoteEvent> parseNote (const juce::String& text)
    {
        juce::StringArray fields;
        fields.addTokens (text, ",", "");
        // Exactly four fields are required; three or five are refused.
        if (fields.size() != 4)
            return std::nullopt;

        const auto start = readNumberInRange (fields[0], 0.0, 1.0e6);
        const auto key = readNumberInRange (fields[1], 0.0, 127.0);
        const auto length = readNumberInRange (fields[3], 0.0, 1.0e6);
        // The decimal point chooses the velocity's scale: "100" means 100/127 ≈ 0.79, while "0.5"
        // stays 0.5. Velocity "0" is refused (1..127), but "0.0" is accepted as 0.
        const bool fraction = fields[2].containsChar ('.');
        const auto velocity = fraction ? readNumberInRange (fields[2], 0.0, 1.0) : readNumberInRange (fields[2], 1.0, 127.0);
        // The key and an integer-scale velocity must be whole numbers, so "60.5" is refused;
        // "60.0" passes because it equals its floor.
        if (! start || ! key || ! length || ! velocity || *key != std::floor (*key) || (! fraction && *velocity != std::floor (*velocity)))
            return std::nullopt;

        return NoteEvent { *start, (int) *key, (float) (fraction ? *velocity : *velocity / 127.0), *length };
    }

    std::optional<std::pair<int, float>> parseMacro (const juce::String& text)
    {
        if (! text.containsChar ('='))
            return std::nullopt;
        // The index must be a whole number from 1 to 6, and the value is everything after the
        // first "=". "3=50 %" becomes index 2 with value 0.5, stored zero-based for the renderer's
        // macro array.
        const auto index = readNumberInRange (text.upToFirstOccurrenceOf ("=", false, false), 1.0, 6.0);
        const auto value = unitValue (text.fromFirstOccurrenceOf ("=", false, false));
        if (! index || ! value || *index != std::floor (*index))
            return std::nullopt;
        return std::pair<int, float> { (int) *index - 1, (float) *value };
    }
} // namespace

std::optional<EngineRenderOptions> parseOptions (const juce::StringArray& args, juce::String& error)
{
    EngineRenderOptions options;
    // documentGiven becomes true only after a successful read, and any second document is then
    // rejected.
    bool documentGiven = false;

    const auto fail = [&error] (const juce::String& message) -> std::optional<EngineRenderOptions>
    {
        error = message;
        return std::nullopt;
    };

    // The document, by --document or as the one argument that is no option.
    const auto takeDocument = [&] (const juce::String& name)
    {
        if (documentGiven)
        {
            error = "one document only: " + tools::shownArgument (name);
            return false;
        }
        // On failure takeDocument returns false, and the caller returns nothing with error as
        // readFileOption wrote it.
        const auto file = tools::readFileOption ("--document", name, error);
        options.document = file.value_or (juce::String());
        documentGiven = file.has_value();
        return documentGiven;
    };

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& option = args[i];

        // Any argument that does not begin with "--" is taken as the document's name.
        if (! option.startsWith ("--"))
        {
            if (! takeDocument (option))
                return std::nullopt;
            continue;
        }

        if (switches.contains (option))
        {
            if (option == "--realtime") options.realtime = true;
            else if (option == "--playing") options.playing = true;
            else if (option == "--align") options.align = true;
            else if (option == "--quiet") options.quiet = true;
            else if (option == "--types") options.types = true;
            else options.list = true;
            continue;
        }

        if (! valueOptions.contains (option))
            return fail ("unknown option " + tools::shownArgument (option));
        // The next argument is taken as the value whatever it looks like, even when it begins with
        // "--".
        if (i + 1 >= args.size())
            return fail (option + " needs a value");
        const auto value = args[++i];
        const auto invalid = [&] (const juce::String& expected) { return fail (tools::optionError (option, value, expected)); };

        if (option == "--document")
        {
            if (! takeDocument (value))
                return std::nullopt;
        }
        else if (option == "--output")
        {
            const auto output = tools::readOutputOption (option, value, error);
            if (! output) return std::nullopt;
            options.output = *output;
        }
        else if (option == "--input" || option == "--sidechain")
        {
            const auto file = tools::readFileOption (option, value, error);
            if (! file) return std::nullopt;
            (option == "--input" ? options.input : options.sideChain) = { *file, std::nullopt };
        }
        else if (option == "--signal" || option == "--sidechain-signal")
        {
            const auto signal = tools::testSignalFromName (value);
            if (! signal)
                return invalid ("noise, sine, impulse, silence or sweep");
            (option == "--signal" ? options.input : options.sideChain) = { {}, signal };
        }
        else if (option == "--frequency")
        {
            const auto v = readNumberInRange (value, 1.0, 1.0e6);
            if (! v) return invalid ("a frequency in Hz above 0");
            options.shape.frequency = v;
        }
        else if (option == "--level")
        {
            const auto v = readNumberInRange (value, -200.0, 24.0);
            if (! v) return invalid ("a level in dBFS, -200 to +24");
            options.shape.levelDecibels = v;
        }
        else if (option == "--seconds")
        {
            // readInto writes the field only when the text is accepted; expected supplies the
            // error's wording.
            if (! numbers::seconds.readInto (value, options.seconds)) return invalid (numbers::seconds.expected);
        }
        else if (option == "--rate")
        {
            if (! numbers::sampleRate.readInto (value, options.sampleRate)) return invalid (numbers::sampleRate.expected);
            // sampleRateGiven marks the rate as explicit, so an input file must then match it.
            options.sampleRateGiven = true;
        }
        else if (option == "--block")
        {
            if (! numbers::blockSize.readInto (value, options.blockSize)) return invalid (numbers::blockSize.expected);
        }
        else if (option == "--channels")
        {
            if (! numbers::channels.readInto (value, options.channels)) return invalid (numbers::channels.expected);
        }
        else if (option == "--macro")
        {
            const auto macro = parseMacro (value);
            if (! macro) return invalid ("N=value with N 1..6 and a value 0..1 or 0..100 %");
            options.macros.push_back (*macro);
        }
        else if (option == "--bpm")
        {
            const auto v = readNumberInRange (value, 1.0, 999.0);
            if (! v) return invalid ("a tempo of 1 to 999 beats per minute");
            options.bpm = *v;
        }
        else if (option == "--note")
        {
            const auto note = parseNote (value);
            if (! note) return invalid ("start,key,velocity,length: seconds, key 0..127, velocity 1..127 (or 0..1 with a point), seconds");
            options.notes.push_back (*note);
        }
        else if (option == "--set")
        {
            // Only the shape is checked here: an "=" must be present, with a "/" before the first
            // one. "Filter/cutoff/freq=1000" passes and "cutoff=1000" is refused; the unit and key
            // are resolved later against the document.
            if (! value.containsChar ('=') || ! value.upToFirstOccurrenceOf ("=", false, false).containsChar ('/'))
                return invalid ("\"unit/key=value\", the unit by name or uuid");
            options.settings.add (value);
        }
        else if (option == "--probe") options.probes.add (value);
    }

    // --types is the only way to run without a document.
    if (! documentGiven && ! options.types)
        return fail ("no document given (--document file.xml)");
    return options;
}

const char* usageText()
{
    return "usage: tarvex_render [--document] file.xml|file.bin [options]   (readable XML or the binary \"VC2!\" form)\n"
           "       tarvex_render --types   (every device and modulation-source type: id, name, family folder,\n"
           "                               document class and runtime class; needs no document)\n"
           "       tarvex_render --help | -h   (this text)\n"
           "  audio in:  --input in.wav (mono or stereo, played at its own rate)\n"
           "             | --signal noise|sine|impulse|silence|sweep [--frequency Hz] [--level dBFS] [--seconds 5] [--channels 2]\n"
           "             --sidechain sc.wav | --sidechain-signal noise|sine|impulse|silence|sweep\n"
           "             --rate 48000 --block 512 --realtime (default: offline, waiting for the engine's builds and files;\n"
           "             SIGINT, SIGTERM or SIGHUP ends a wait and the render at once; --realtime plays each block once\n"
           "             its audio is due, as a live host does)\n"
           "  control:   --macro N=value (N 1..6, value 0..1 or 0..100 %) --bpm 120 --playing\n"
           "             --note start,key,velocity,length (seconds; velocity 1..127 or 0..1; repeatable)\n"
           "             --set \"unit or uuid/key=value\" (\"document/key\" for the document's own settings; repeatable)\n"
           "  out:       --output out.wav (32-bit float) --probe source-name-or-uuid (CSV beside the output; repeatable)\n"
           "             --align (the output starts at the input's first sample and runs to its end, the tail flushed;\n"
           "             without it the output is delayed by the document's latency) --quiet (no progress line)\n"
           "             --list (grid, values, sources, assignments, latency, types without a runtime class)\n"
           "  exit:      0 done, 1 bad command line, 2 unusable file, document or name,\n"
           "             3 output not written (or interrupted, or a relative name read from a working folder that was removed),\n"
           "             4 output holds NaN or infinite samples, 5 the output lacks a file the document plays that did not\n"
           "             load (its media line says why), or an offline wait for a build, file or response gave up\n"
           "  the plug-in: scripts/render --help (quorvane_render's options);\n"
           "             both tools' options in tables: docs/render-hosts.md\n";
}
} // namespace quorvane::enginerender
