/*
 * Calls parseArguments directly on argument lists, with no process or plug-in involved, and checks
 * what comes back. A refused list yields an empty optional and an error naming the option, the
 * text as typed in quotes and what would be accepted. An accepted list fills settings, render,
 * seconds, channels, mode, plugin, the switches and the ordered parameterSettings. The last test
 * also checks that usageText mentions each option the parser takes.
 */
#include "RenderArguments.h"

#include <gtest/gtest.h>

namespace
{
using quorvane::render::parseArguments;

// What a command line cannot mean is refused with the reason, never rendered as something else.
TEST (RenderArguments, OddValuesAreRefusedNotReadAsDefaults)
{
    struct Case
    {
        juce::StringArray args;
        // A substring the error must contain; any quoted value in it is the argument exactly as
        // given.
        const char* mentions;
    };
    // Texts a lenient parse could turn into some value, such as "1", "yes", "nan", "inf", "1e12",
    // "64.5" or "2x", must all be refused. So must a --set with no '=' or an empty name, Mode set
    // that way, an option with no value, an unknown option wherever it stands, "-" as a file, an
    // --input ending in '/', and a bare word.
    const Case cases[] = {
        { { "--linear-phase", "1" }, "--linear-phase \"1\": on or off" },
        { { "--linear-phase", "yes" }, "--linear-phase \"yes\": on or off" },
        { { "--oversample", "8x" }, "off, 2x or 4x" },
        { { "--seconds", "nan" }, "--seconds \"nan\": a duration of 0.001 to 3600 seconds" },
        { { "--seconds", "inf" }, "--seconds \"inf\"" },
        { { "--seconds", "1e12" }, "--seconds \"1e12\"" },
        { { "--seconds", "40000" }, "--seconds \"40000\"" },
        { { "--seconds", "0" }, "--seconds \"0\"" },
        { { "--seconds", "2s" }, "--seconds \"2s\"" },
        { { "--rate", "nan" }, "--rate \"nan\": a sample rate of 8000 to 768000 Hz" },
        { { "--rate", "4000" }, "--rate \"4000\"" },
        { { "--rate", "1e12" }, "--rate \"1e12\"" },
        { { "--block", "0" }, "--block \"0\": a whole block size of 1 to 65536 samples" },
        { { "--block", "1e9" }, "--block \"1e9\"" },
        { { "--block", "64.5" }, "--block \"64.5\"" },
        { { "--channels", "3" }, "--channels \"3\": 1 or 2 channels" },
        { { "--channels", "2x" }, "--channels \"2x\"" },
        { { "--signal", "pink" }, "--signal \"pink\": noise, sine, impulse, silence or sweep" },
        { { "--set", "Band 1 Push" }, "--set \"Band 1 Push\": \"Name=value\"" },
        { { "--set", "=50 %" }, "--set \"=50 %\": \"Name=value\"" },
        { { "--set", "mode=3-Band Stress" }, "use --mode" },
        { { "--seconds" }, "--seconds needs a value" },
        { { "--volume", "11" }, "unknown option --volume" },
        { { "--seconds", "1", "--volume" }, "unknown option --volume" },
        { { "--input", "-" }, "--input \"-\": a file name: standard input and output are not read or written" },
        { { "--input", "take.wav/" }, "--input \"take.wav/\": a file name, not a folder" },
        { { "--plugin", "-" }, "--plugin \"-\": a file name" },
        { { "in.wav" }, "unexpected \"in.wav\"" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.args.joinIntoString (" "));
        juce::String error;
        // parseArguments writes error only when it refuses, and the case's substring is then
        // searched for in it.
        EXPECT_FALSE (parseArguments (c.args, error).has_value());
        EXPECT_TRUE (error.contains (c.mentions)) << error;
    }
}

TEST (RenderArguments, ValidValuesAreTakenAsWritten)
{
    juce::String error;
    // A fractional rate such as 44100.5 is kept as typed, "On" is taken in mixed case although "1"
    // and "yes" were refused, and the test expects 4x to be stored as oversampling 2. A --plugin
    // path ending in '/' is accepted, unlike an --input path.
    const auto parsed = parseArguments ({ "--linear-phase", "On", "--oversample", "4x", "--seconds", "0.25", "--rate", "44100.5",
                                          "--block", "17", "--channels", "1", "--mode", "3-Band Stress", "--plugin", "other/Quorvane.vst3/" },
                                        error);
    ASSERT_TRUE (parsed.has_value()) << error;
    EXPECT_EQ (parsed->settings.linearPhase, std::optional<bool> (true));
    EXPECT_EQ (parsed->settings.oversampling, 2);
    EXPECT_EQ (parsed->seconds, 0.25);
    EXPECT_EQ (parsed->render.sampleRate, 44100.5);
    EXPECT_TRUE (parsed->sampleRateGiven);
    EXPECT_EQ (parsed->render.blockSize, 17);
    EXPECT_EQ (parsed->channels, 1);
    EXPECT_EQ (parsed->mode, "3-Band Stress");
    EXPECT_EQ (parsed->plugin, "other/Quorvane.vst3/"); // a bundle is a folder; named as typed, found as it is loaded

    const auto defaults = parseArguments ({ "--linear-phase", "off" }, error);
    ASSERT_TRUE (defaults.has_value()) << error;
    EXPECT_EQ (defaults->settings.linearPhase, std::optional<bool> (false));
    // sampleRateGiven stays false when no --rate appears, so a default rate can be told apart from
    // a typed one.
    EXPECT_FALSE (defaults->sampleRateGiven);
    EXPECT_FALSE (defaults->help);
}

TEST (RenderArguments, SwitchesAndSettingsAreTakenApart)
{
    juce::String error;
    // Each --set is split at its first '=' with both sides trimmed: " Band 1/2 Xover = 1500 Hz"
    // gives name "Band 1/2 Xover" and text "1500 Hz", and "Enable=Off=x" keeps "Off=x" as its
    // text. Switches may sit anywhere, and "1e3" is taken as a block size of 1000 although "1e9"
    // is out of range.
    const auto parsed = parseArguments ({ "--set", " Band 1/2 Xover = 1500 Hz", "--help", "--set", "Enable=Off=x", "--align", "--quiet",
                                          "--block", "1e3", "--bypass" },
                                        error);
    ASSERT_TRUE (parsed.has_value()) << error;
    EXPECT_TRUE (parsed->help);
    EXPECT_TRUE (parsed->align);
    EXPECT_TRUE (parsed->quiet);
    EXPECT_TRUE (parsed->render.bypassed);
    EXPECT_EQ (parsed->render.blockSize, 1000);
    // Settings keep their command-line order, and both are kept even though neither is checked
    // against a plug-in here.
    ASSERT_EQ (parsed->parameterSettings.size(), 2u);
    EXPECT_EQ (parsed->parameterSettings[0].name, "Band 1/2 Xover");
    EXPECT_EQ (parsed->parameterSettings[0].text, "1500 Hz");
    EXPECT_EQ (parsed->parameterSettings[1].name, "Enable");
    EXPECT_EQ (parsed->parameterSettings[1].text, "Off=x");

    // Every option the parser takes is in the help.
    const juce::String usage (quorvane::render::usageText());
    // The option list is written out by hand, so an option added to the parser is only covered
    // once it is also added here; "exit:" is expected to introduce the help's section on exit
    // codes.
    for (const auto* option : { "--plugin", "--input", "--signal", "--seconds", "--channels", "--rate", "--block", "--realtime", "--mode",
                                "--oversample", "--linear-phase", "--set", "--bypass", "--output", "--align", "--quiet", "--list", "exit:" })
        EXPECT_TRUE (usage.contains (option)) << option;
}
} // namespace
