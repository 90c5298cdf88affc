#include "datamodel/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using tarvex::flagOf;
using tarvex::integerOf;
using tarvex::numberOf;

// Stored documents hold their values as text; these are read as the framework reads them, and the
// texts on which the framework's own reader overflows an int give what that reader means.
TEST (NumberText, ValuesReadAsTheFrameworkReadsThem)
{
    const double inf = std::numeric_limits<double>::infinity();

    struct Case
    {
        const char* text;
        double number;
        int integer;
        bool flag;
    };

    const Case cases[] = {
        { "1500", 1500.0, 1500, true },
        { "1500.0", 1500.0, 1500, true },
        { "  -2.5", -2.5, -2, true },
        { "12abc", 12.0, 12, true },
        { "abc", 0.0, 0, false },
        { "", 0.0, 0, false },
        { "true", 0.0, 0, true },
        { " Yes ", 0.0, 0, true },
        { "on", 0.0, 0, false },
        { "0.5", 0.5, 0, false },
        { "1e3", 1000.0, 1, true },
        { "2749.9E9755859375", inf, 2749, true },
        { "-2749.9E+0009755859375x", -inf, -2749, true },
        { "1.5e-99999999999", 0.0, 1, true },
        { "-2147483648", -2147483648.0, std::numeric_limits<int>::min(), true },
        { "4294967296", 4294967296.0, 0, false }, // the framework's integers wrap
    };

    for (const auto& c : cases)
    {
        const juce::var stored (juce::String (c.text));
        EXPECT_EQ (numberOf (stored), c.number) << c.text;
        EXPECT_EQ (integerOf (stored), c.integer) << c.text;
        EXPECT_EQ (flagOf (stored), c.flag) << c.text;

        // Where the framework's reader is defined, the same result.
        if (std::abs (c.number) != inf && c.integer != std::numeric_limits<int>::min())
        {
            EXPECT_EQ (numberOf (stored), juce::String (c.text).getDoubleValue()) << c.text;
            EXPECT_EQ (integerOf (stored), juce::String (c.text).getIntValue()) << c.text;
            EXPECT_EQ (flagOf (stored), static_cast<bool> (stored)) << c.text;
        }
    }

    // Values that are numbers already are converted as they are.
    EXPECT_EQ (numberOf (juce::var (2.25)), 2.25);
    EXPECT_EQ (integerOf (juce::var (7.9)), 7);
    EXPECT_TRUE (flagOf (juce::var (1)));
}
} // namespace
