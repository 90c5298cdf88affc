/*
 * Tests how command-line text becomes a number: readNumber gives a finite decimal value or
 * nothing, and each shared NumberOption reads text and then keeps it inside that option's own
 * range.
 */
#include "CommandLineNumbers.h"

#include <gtest/gtest.h>

namespace quorvane::tools
{
// The text must be one decimal number, perhaps with surrounding spaces, a sign, a point at either
// end or an exponent; units, commas, hexadecimal, non-finite values and an overflowing exponent
// such as 1e400 are refused.
TEST (CommandLineNumbers, OnlyAWholeDecimalNumberIsRead)
{
    struct Case
    {
        const char* text;
        // std::nullopt means the text is refused.
        std::optional<double> value;
    };
    const Case cases[] = {
        { "48000", 48000.0 },       { " 44100.5 ", 44100.5 }, { "+2", 2.0 },  { "-6", -6.0 },       { ".5", 0.5 },
        { "5.", 5.0 },              { "1e3", 1000.0 },        { "1E-3", 0.001 },
        { "", std::nullopt },       { "2s", std::nullopt },   { "1,5", std::nullopt }, { "0x10", std::nullopt },
        { "nan", std::nullopt },    { "inf", std::nullopt },  { "-inf", std::nullopt }, { "1e400", std::nullopt },
        { "+-5", std::nullopt },    { "+", std::nullopt },    { "1e", std::nullopt },  { "5 5", std::nullopt },
        { "- 5", std::nullopt },    { "١٢", std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ (readNumber (juce::String::fromUTF8 (c.text)), c.value) << c.text;
}

TEST (CommandLineNumbers, SharedOptionsKeepTheirRanges)
{
    struct Case
    {
        const NumberOption& option;
        const char* text;
        bool read;
    };
    // A value written with an exponent counts when whole and in range (1e3 as a block size), while
    // a fraction is refused where a whole number is needed.
    const Case cases[] = {
        { numberOptions::blockSize, "1", true },          { numberOptions::blockSize, "65536", true },
        { numberOptions::blockSize, "1e3", true },        { numberOptions::blockSize, "0", false },
        { numberOptions::blockSize, "65537", false },     { numberOptions::blockSize, "1e9", false },
        { numberOptions::blockSize, "64.5", false },      { numberOptions::seconds, "0.001", true },
        { numberOptions::seconds, "3600", true },         { numberOptions::seconds, "0", false },
        { numberOptions::seconds, "3600.01", false },     { numberOptions::sampleRate, "44100.5", true },
        { numberOptions::sampleRate, "768000", true },    { numberOptions::sampleRate, "1e12", false },
        { numberOptions::channels, "2", true },           { numberOptions::channels, "3", false },
        { numberOptions::channels, "1.5", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.option.read (c.text).has_value(), c.read) << c.option.expected << ": " << c.text;

    // The error shows the option, the text in quotes and the option's expected phrase.
    EXPECT_EQ (optionError ("--block", "1e9", numberOptions::blockSize.expected), "--block \"1e9\": a whole block size of 1 to 65536 samples");
}
} // namespace quorvane::tools
