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
        const char* mentions;
    };
    const Case cases[] = {
        { { "--linear-phase", "1" }, "linear phase is on or off" },
        { { "--linear-phase", "yes" }, "linear phase is on or off" },
        { { "--oversample", "8x" }, "off, 2x or 4x" },
        { { "--seconds", "nan" }, "seconds above 0" },
        { { "--seconds", "inf" }, "seconds above 0" },
        { { "--seconds", "1e12" }, "seconds above 0" },
        { { "--seconds", "0" }, "seconds above 0" },
        { { "--rate", "nan" }, "rate must be at least 8000" },
        { { "--rate", "4000" }, "rate must be at least 8000" },
        { { "--block", "0" }, "block at least 1" },
        { { "--seconds" }, "--seconds needs a value" },
        { { "--volume", "11" }, "unknown option --volume" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.args.joinIntoString (" "));
        juce::String error;
        EXPECT_FALSE (parseArguments (c.args, error).has_value());
        EXPECT_TRUE (error.contains (c.mentions)) << error;
    }
}

TEST (RenderArguments, ValidValuesAreTakenAsWritten)
{
    juce::String error;
    const auto parsed = parseArguments ({ "--linear-phase", "On", "--oversample", "4x", "--seconds", "0.25", "--rate", "44100.5",
                                          "--block", "17", "--channels", "1", "--mode", "3-Band Stress" },
                                        error);
    ASSERT_TRUE (parsed.has_value()) << error;
    EXPECT_EQ (parsed->settings.linearPhase, std::optional<bool> (true));
    EXPECT_EQ (parsed->settings.oversampling, 2);
    EXPECT_EQ (parsed->seconds, 0.25);
    EXPECT_EQ (parsed->render.sampleRate, 44100.5);
    EXPECT_EQ (parsed->render.blockSize, 17);
    EXPECT_EQ (parsed->channels, 1);
    EXPECT_EQ (parsed->mode, "3-Band Stress");

    const auto defaults = parseArguments ({ "--linear-phase", "off" }, error);
    ASSERT_TRUE (defaults.has_value()) << error;
    EXPECT_EQ (defaults->settings.linearPhase, std::optional<bool> (false));
}
} // namespace
