#include "CommandLineText.h"

#include <gtest/gtest.h>

#include <string>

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

// What a terminal obeys in a name (a document's, a plug-in's or the user's) is shown, as are the
// backslashes that would let a name pass for a shown one, so that the shown text holds no control
// character and gives the bytes back; the rest, accents and CJK included, is itself.
TEST (CommandLineText, ControlCharactersAndBackslashesAreShownEscaped)
{
    struct Case
    {
        std::string bytes;
        const char* shown;
    };
    const Case cases[] = {
        { "a\x1b[2Jb.wav", "a\\x1b[2Jb.wav" },                            // ESC, as a command starts
        { "one\ntwo\r\t", "one\\x0atwo\\x0d\\x09" },
        { "\x01\x1f\x7f", "\\x01\\x1f\\x7f" },                            // the C0 controls' ends, DEL
        { "\xc2\x80\xc2\x9b\xc2\x9f", "\\xc2\\x80\\xc2\\x9b\\xc2\\x9f" }, // the C1 controls' ends, CSI
        { "\\", "\\\\" },
        { "\\x1b.wav", "\\\\x1b.wav" },                                   // a name that reads as a shown one
        { "\\\xff\x1b", "\\\\\\xff\\x1b" },                               // with a byte that is not UTF-8
        // printable: a space, a tilde, a no-break space (past the C1 controls), an accent, CJK
        { " ~\xc2\xa0" "caf\xc3\xa9 \xe6\xbc\xa2\xe5\xad\x97", " ~\xc2\xa0" "caf\xc3\xa9 \xe6\xbc\xa2\xe5\xad\x97" },
    };
    // The bytes a shown text stands for: \\ and \xNN undone.
    const auto bytesOf = [] (const std::string& shown)
    {
        std::string bytes;
        for (size_t i = 0; i < shown.size(); ++i)
        {
            if (shown[i] == '\\' && shown[i + 1] == 'x')
            {
                bytes += (char) std::stoi (shown.substr (i + 2, 2), nullptr, 16);
                i += 3;
            }
            else
            {
                bytes += shown[i];
                i += shown[i] == '\\' ? 1 : 0;
            }
        }
        return bytes;
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.shown);
        const auto shown = shownArgument (argumentText (c.bytes.c_str()));
        EXPECT_EQ (shown, juce::String::fromUTF8 (c.shown));
        EXPECT_EQ (bytesOf (shown.toStdString()), c.bytes);
        for (auto character = shown.getCharPointer(); ! character.isEmpty();)
        {
            const auto code = character.getAndAdvance();
            EXPECT_FALSE (code < 0x20 || (code >= 0x7f && code <= 0x9f)) << (int) code;
        }
    }
}
} // namespace quorvane::tools
