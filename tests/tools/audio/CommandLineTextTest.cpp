#include "CommandLineText.h"

#include <gtest/gtest.h>

namespace quorvane::tools
{
// Every argument comes back as the bytes given, UTF-8 or not, and is shown with the bytes that are
// not UTF-8 as \xNN; UTF-8 text is text as the framework reads it.
TEST (CommandLineText, ArgumentsKeepTheirBytesAndShowWhatIsNotText)
{
    struct Case
    {
        std::string bytes;
        const char* shown;
    };
    const Case cases[] = {
        { "plain/in.wav", "plain/in.wav" },
        { "caf\xc3\xa9/\xe2\x82\xac\xf0\x9f\x8e\xb5.wav", "caf\xc3\xa9/\xe2\x82\xac\xf0\x9f\x8e\xb5.wav" }, // 2, 3 and 4 bytes
        { "\xff/in.wav", "\\xff/in.wav" },                                                                  // no lead byte
        { "caf\xe9.wav", "caf\\xe9.wav" },                                                                  // Latin-1
        { "\xc3", "\\xc3" },                                                                                // cut short
        { "\xc3(x", "\\xc3(x" },                                                                            // no continuation
        { "\xc0\xaf", "\\xc0\\xaf" },                                                                       // overlong "/"
        { "\xe0\x80\xaf", "\\xe0\\x80\\xaf" },                                                              // overlong, 3 bytes
        { "\xed\xa0\x80", "\\xed\\xa0\\x80" },                                                              // a UTF-16 surrogate
        { "\xed\xb2\x80", "\\xed\\xb2\\x80" },                                                              // what a held byte is made of
        { "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80" },                                                     // above U+10FFFF
        { "\x80\xbf\xfe", "\\x80\\xbf\\xfe" },
    };
    for (const auto& c : cases)
    {
        const auto text = argumentText (c.bytes.c_str());
        EXPECT_EQ (argumentBytes (text), c.bytes) << c.shown;
        EXPECT_EQ (shownArgument (text), juce::String::fromUTF8 (c.shown));
        EXPECT_EQ (holdsBytesThatAreNotText (text), juce::String (c.shown).contains ("\\x")) << c.shown;
        if (! holdsBytesThatAreNotText (text))
        {
            EXPECT_EQ (text, juce::String::fromUTF8 (c.bytes.c_str())) << c.shown;
        }
    }
}
} // namespace quorvane::tools
