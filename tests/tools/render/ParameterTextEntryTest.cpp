/*
 * Loads the built plug-in bundle at 48 kHz with 512-sample blocks and feeds each row of a table of
 * parameter name and typed text through setParameterFromText. An accepted row must return the
 * expected text and leave the parameter showing that same text. A refused row must carry the
 * expected fragment in its error and, when the parameter exists, leave its normalised value
 * exactly as it was.
 */
#include "RenderHost.h"

#include <gtest/gtest.h>

namespace quorvane::render
{
// Texts typed into the hosted plug-in's parameters: what the parameter's own conversion
// understood is set and its new text returned; anything it would misread changes nothing.
TEST (ParameterTextEntry, SetsWhatTheParameterUnderstandsAndRefusesTheRest)
{
    const auto loaded = loadPlugin (builtPluginBundle(), 48000.0, 512);
    // Loading can fail and leave the instance null, with loaded.error saying why; the ASSERT stops
    // the test before the reference below is taken.
    ASSERT_NE (loaded.instance, nullptr) << loaded.error;
    auto& plugin = *loaded.instance;

    struct Case
    {
        const char* name;
        const char* text;
        const char* result; // the parameter's text afterwards, or a part of the refusal
        // Whether the entry must be accepted; it also decides whether result is compared whole or
        // only searched for in the error.
        bool set;
    };
    // One row names the parameter in lower case ("input gain"), so the lookup is expected to
    // ignore case. Texts the conversion would misread, such as "+70 %" (read as 0 %) or "1e1 dB",
    // must be refused rather than set. "Volume" names no parameter at all.
    const Case cases[] = {
        { "Input Gain", "-3dB", "-3.0 dB", true },
        { "Input Gain", " -6 dB ", "-6.0 dB", true },
        { "input gain", "-40", "-40.0 dB", true },
        { "Input Gain", "-Inf dB", "-Inf dB", true },
        { "Input Gain", "-61 dB", "-60.9 dB", true }, // the nearest the parameter holds
        { "Input Gain", "-90 dB", "-Inf dB", true },  // below its smallest gain above nothing
        { "Input Gain", "+40 dB", "outside its range -Inf dB to 0.0 dB", false },
        { "Input Gain", "6", "outside its range -Inf dB to 0.0 dB", false },
        { "Input Gain", "loud", "not a number in dB (-Inf dB to 0.0 dB)", false },
        { "Input Gain", "70 %", "not a number in dB", false },
        { "Input Gain", "1e1 dB", "not a number in dB", false },
        { "Band 2 Push", "70 %", "70 %", true },
        { "Band 2 Push", "70", "70 %", true },
        { "Band 2 Push", "0.5", "0 %", true },
        { "Band 2 Push", "+70 %", "the parameter reads it as 0 %", false },
        { "Band 2 Push", "150 %", "outside its range 0 % to 100 %", false },
        { "Band 2 Push", "-1 %", "outside its range", false },
        { "Band 1/2 Xover", "1500.0", "1500 Hz", true },
        { "Band 1/2 Xover", "16000 hz", "16000 Hz", true },
        { "Band 1/2 Xover", "1.5 kHz", "not a number in Hz (20 Hz to 16000 Hz)", false },
        { "Band 1/2 Xover", "19 Hz", "outside its range 20 Hz to 16000 Hz", false },
        { "Enable", "off", "Off", true },
        { "Enable", "ON", "On", true },
        { "Enable", "true", "not one of Off, On", false },
        { "Enable", "maybe", "not one of Off, On", false },
        { "Enable", "1", "not one of Off, On", false },
        { "Bypass", "Off", "Off", true },
        { "Band 1 Push", "", "no value given", false },
        { "Mode", "3-Band Stress", "not automatable", false },
        { "Volume", "3", "no parameter called \"Volume\" (parameters: \"Band 1 Push\",", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.name) + "=" + c.text);
        // For the "Volume" row this is null, so before falls back to 0 and the unchanged-value
        // check below is skipped.
        auto* parameter = findParameter (plugin, c.name);
        const auto before = parameter != nullptr ? parameter->getValue() : 0.0f;

        const auto entry = setParameterFromText (plugin, c.name, c.text);
        // The entry converts to true only when the text was set; on a mismatch its error is
        // printed.
        EXPECT_EQ ((bool) entry, c.set) << entry.error;
        if (c.set)
        {
            EXPECT_EQ (entry.text, c.result);
            // Reading the text back from the parameter itself shows the value was really stored,
            // not only formatted for the reply.
            EXPECT_EQ (parameter->getCurrentValueAsText(), c.result);
        }
        else
        {
            EXPECT_TRUE (entry.error.contains (c.result)) << entry.error;
            if (parameter != nullptr)
            {
                // Exact float equality: a refused entry may not move the value at all, not even by
                // rounding.
                EXPECT_EQ (parameter->getValue(), before);
            }
        }
    }
}
} // namespace quorvane::render
