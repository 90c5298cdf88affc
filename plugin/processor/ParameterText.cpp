/*
 * Formats parameter values as display text and parses typed text back; the parsers accept a
 * decimal comma through withPoints and leave clamping to the parameter's range.
 */
#include "ParameterText.h"

#include "datamodel/NumberText.h"

#include <cmath>

namespace quorvane
{
namespace
{
    constexpr float decibelFloor = -100.0f;

    juce::String withPoints (const juce::String& text)
    {
        return text.replaceCharacter (',', '.');
    }
} // namespace

juce::String percentToText (float value, int)
{
    return juce::String (juce::roundToInt (value * 100.0f)) + " %";
}

float textToPercent (const juce::String& text)
{
    return (float) tarvex::readInteger (text) * 0.01f;
}

juce::String frequencyToHzText (float hz, int)
{
    return juce::String (juce::roundToInt (hz)) + " Hz";
}

float textToHertz (const juce::String& text)
{
    return (float) tarvex::readInteger (text);
}

juce::String gainToDecibelText (float gain, int)
{
    // NaN fails the first test and lands on "-Inf" too.
    if (gain > 0.0f)
    {
        // 0.5 gives about -6.0 dB; gains at or below 0.00001 reach the -100 dB floor and read
        // "-Inf dB".
        const auto decibels = std::max (20.0f * std::log10 (gain), decibelFloor);
        if (decibels > decibelFloor)
            return juce::String (decibels, 1) + " dB";
    }
    return "-Inf dB";
}

float textToGain (const juce::String& text)
{
    // Gains only attenuate, so a typed "6" means -6 dB.
    auto decibels = (float) tarvex::readNumber (withPoints (text));
    if (decibels > 0.0f)
        decibels = -decibels;
    // A typed -100 or lower gives a gain of 0.
    return decibels > decibelFloor ? std::pow (10.0f, decibels / 20.0f) : 0.0f;
}

juce::String boolToOnOffText (bool on, int)
{
    return on ? "On" : "Off";
}

bool textToBool (const juce::String& text)
{
    const auto lower = text.toLowerCase();
    if (lower == "on")
        return true;
    if (lower == "off")
        return false;
    // Other text counts as on when its integer is above zero, so "1" is on and "0" is off.
    return tarvex::readInteger (withPoints (text)) > 0;
}

float crossoverTo0To1 (float hz)
{
    // This is log2(hz / 20) divided by log2(800): 20 Hz gives 0 and 16000 Hz gives 1.
    return std::log2 (hz * 0.05f) * 0.10369296f;
}

float crossoverFrom0To1 (float proportion)
{
    // The inverse map: 0.5 gives 20 × 2^4.82, about 566 Hz.
    return 20.0f * std::exp2 (proportion * 9.643856f);
}

juce::String frequencyToText (float hz)
{
    if (hz < 1000.0f)
        return juce::String (juce::roundToInt (hz)) + " Hz";
    if (hz < 10000.0f)
        return juce::String ((float) juce::roundToInt (hz) * 0.001f, 1) + " kHz";
    return juce::String (juce::roundToInt (hz * 0.001f)) + " kHz";
}

double textToFrequency (const juce::String& text)
{
    const auto number = tarvex::readNumber (withPoints (text));
    // "1,5" reads as 1.5 kHz, which is 1500 Hz, while "125" stays 125 Hz.
    return number > 20.0 ? (double) juce::roundToInt (number) : number * 1000.0;
}
} // namespace quorvane
