/*
 * Runs the built quorvane_render executable as a child process through runTool and checks its exit
 * code and printed output. Each test gets a fresh folder, created in SetUp and removed in
 * TearDown, that holds short WAV inputs written with makeTestSignal and writeWavFile and any file
 * the tool writes. The cases cover refused arguments with their exit codes, a render of a 44.1 kHz
 * file with parameters set from text, and the --list report.
 */
#include "AudioFiles.h"
#include "TestSignals.h"
#include "support/TestFolder.h"
#include "support/ToolProcess.h"

#include <gtest/gtest.h>

// quorvane_render run as a user runs it: its exit codes, refusals and what it prints.
namespace
{
quorvane::test::ToolRun runRenderTool (const juce::StringArray& args)
{
    return quorvane::test::runTool (QUORVANE_RENDER_EXECUTABLE, args);
}

class QuorvaneRender : public testing::Test
{
protected:
    // ASSERT here stops the test before any case runs against a folder that could not be made.
    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }

    // A unique folder per test keeps runs from seeing each other's files; TearDown deletes it with
    // everything inside.
    const juce::File folder = tarvex::test::uniqueTestFolder ("quorvane_render");
};
} // namespace

TEST_F (QuorvaneRender, ExitCodesAndMessagesNameWhatIsWrong)
{
    const auto at44k = folder.getChildFile ("a44k.wav");
    // One channel of 4410 samples at 44.1 kHz, a tenth of a second, so the "--rate 96000" case has
    // an input whose rate disagrees.
    const auto sine = quorvane::tools::makeTestSignal (quorvane::tools::TestSignal::sine, 1, 4410, 44100.0);
    ASSERT_TRUE (quorvane::tools::writeWavFile (at44k, sine, 44100.0));
    const auto input = at44k.getFullPathName();
    const auto output = folder.getChildFile ("out.wav");

    struct Case
    {
        juce::StringArray args;
        int exitCode;
        juce::StringArray mentions;
    };
    // In these cases exit code 0 goes with help, 1 with a refused command line (bad values, a rate
    // that disagrees with the input, Mode given through --set) and 2 with failures after parsing
    // (unreadable input, unknown mode, a --set the parameter refuses). mentions are substrings
    // that must all appear; the escape rows expect ESC shown as \x1b, a newline as \x0a and a
    // backslash doubled.
    const Case cases[] = {
        { { "--help" }, 0, { "usage: quorvane_render", "--set \"Name=value\"", "--align", "--quiet", "exit:" } },
        { { "--block", "1e9" }, 1, { "--block \"1e9\": a whole block size of 1 to 65536 samples", "usage:" } },
        { { "--seconds", "2s" }, 1, { "--seconds \"2s\": a duration of 0.001 to 3600 seconds" } },
        { { "--rate", "96000", "--input", input }, 1, { "a44k.wav is at 44100 Hz, not 96000 Hz" } },
        { { "--input", folder.getChildFile ("missing.wav").getFullPathName() }, 2, { "cannot read" } },
        { { "--mode", "4-Band Nice" }, 2, { "unknown mode 4-Band Nice" } },
        { { "--set", "Input Gain=+40 dB" }, 2, { "--set \"Input Gain=+40 dB\": outside its range -Inf dB to 0.0 dB" } },
        { { "--set", "Band 1 Push=60 %", "--set", "Enable=maybe" }, 2, { "Band 1 Push = 60 %", "--set \"Enable=maybe\": not one of Off, On" } },
        { { "--set", "Mode=3-Band Stress" }, 1, { "use --mode" } },
        // What the user typed is shown as any name is (see tools::shownArgument): a terminal obeys ESC.
        { { "--mode", "4-Band\x1b[2J\nNice" }, 2, { "unknown mode 4-Band\\x1b[2J\\x0aNice (one of: " } },
        { { "--set", "Band\x1b[2J=1" }, 2, { "--set \"Band\\x1b[2J=1\": no parameter called \"Band\\x1b[2J\" (parameters: " } },
        { { "--seconds", "\x1b[2J\\" }, 1, { "--seconds \"\\x1b[2J\\\\\": a duration" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.args.joinIntoString (" "));
        auto args = c.args;
        // Every case is given a silent 0.01 s signal and the same output path, so any case that
        // got as far as rendering would leave out.wav behind.
        args.addArray ({ "--signal", "silence", "--seconds", "0.01", "--output", output.getFullPathName() });
        const auto run = runRenderTool (args);
        EXPECT_EQ (run.exitCode, c.exitCode) << run.output;
        for (const auto& text : c.mentions)
            EXPECT_TRUE (run.output.contains (text)) << text << " in\n" << run.output;
        // No raw ESC byte may reach the output in any case; typed control characters must come out
        // only in their escaped form.
        EXPECT_FALSE (run.output.containsChar (0x1b)) << run.output;
        // The output path is shared across cases, so the first case that wrote it would make this
        // check fail for every later case too.
        EXPECT_FALSE (output.exists());
    }
}

TEST_F (QuorvaneRender, RendersAnInputAtItsRateWithTheParametersItPrints)
{
    const auto at44k = folder.getChildFile ("a44k.wav");
    // Two channels this time, so the printed summary can be checked for "2 ch".
    ASSERT_TRUE (quorvane::tools::writeWavFile (at44k, quorvane::tools::makeTestSignal (quorvane::tools::TestSignal::sine, 2, 4410, 44100.0), 44100.0));
    const auto output = folder.getChildFile ("out.wav");

    // The name is typed in lower case, the unit without a space, OFF in capitals and the frequency
    // as 1500.0; the printed lines must show the parameter's own name and text instead.
    const auto run = runRenderTool ({ "--input", at44k.getFullPathName(), "--rate", "44100", "--set", "input gain=-6dB", "--set", "Enable=OFF",
                                      "--set", "Band 1/2 Xover=1500.0", "--output", output.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    // The padding after "set:" is part of the expected text, so changing the tool's column width
    // breaks these checks.
    for (const auto* text : { "set:            Input Gain = -6.0 dB", "set:            Enable = Off", "set:            Band 1/2 Xover = 1500 Hz",
                              "2 ch, 4410 samples at 44100 Hz" })
        EXPECT_TRUE (run.output.contains (text)) << text << " in\n" << run.output;

    double rate = 0.0;
    // readAudioFile fills rate from the written file; an empty optional means the file could not
    // be read.
    const auto written = quorvane::tools::readAudioFile (output, rate);
    ASSERT_TRUE (written.has_value());
    // With --rate matching the input, the output must keep the input's rate and its length of 4410
    // samples.
    EXPECT_EQ (rate, 44100.0);
    EXPECT_EQ (written->getNumSamples(), 4410);
}

// --list shows the parameters as the render would use them, with the mode and every --set applied;
// an unknown option is named as such wherever it stands.
TEST_F (QuorvaneRender, ListShowsWhatTheRenderWouldUse)
{
    // With --list, no input or output is given; the listing must show the chosen mode and both
    // --set values as the parameters now read them.
    const auto listed = runRenderTool ({ "--list", "--mode", "3-Band Stress", "--set", "Band 3 Push=35 %", "--set", "Input Gain=-6 dB" });
    ASSERT_EQ (listed.exitCode, 0) << listed.output;
    for (const auto* text : { "\nBand 3 Push = 35 %\n", "\nInput Gain = -6.0 dB\n", "\nMode = 3-Band Stress" })
        EXPECT_TRUE (listed.output.contains (text)) << text << " in\n" << listed.output;

    // --foo follows an option that takes a value, and the output must begin with the refusal
    // itself, not with usage text.
    const auto unknown = runRenderTool ({ "--signal", "silence", "--foo" });
    EXPECT_EQ (unknown.exitCode, 1) << unknown.output;
    EXPECT_TRUE (unknown.output.startsWith ("quorvane_render: unknown option --foo\n")) << unknown.output;
}
