#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace quorvane::tools
{
// Numbers on the render hosts' command lines. The whole text (blanks around it aside) must be one
// decimal number, so "2s", "1,5", "0x10" or "nan" are refused instead of being read in part.
std::optional<double> readNumber (const juce::String& text);
std::optional<double> readNumberInRange (const juce::String& text, double lowest, double highest);

// A numeric option both hosts take: its range, and what the message asks for instead.
struct NumberOption
{
    double lowest;
    double highest;
    bool whole;
    const char* expected;

    std::optional<double> read (const juce::String& text) const;

    // Stores the value in target when the text holds one; false when it does not.
    template <typename Number>
    bool readInto (const juce::String& text, Number& target) const
    {
        const auto value = read (text);
        if (value)
            target = static_cast<Number> (*value);
        return value.has_value();
    }
};

// The ranges keep every later count sane: an hour at the highest rate is about 2.8e9 samples,
// which the streamed renders count in 64 bits, and a block of 65536 stays a small allocation.
namespace numberOptions
{
    inline constexpr NumberOption seconds { 1.0e-3, 3600.0, false, "a duration of 0.001 to 3600 seconds" };
    inline constexpr NumberOption sampleRate { 8000.0, 768000.0, false, "a sample rate of 8000 to 768000 Hz" };
    inline constexpr NumberOption blockSize { 1.0, 65536.0, true, "a whole block size of 1 to 65536 samples" };
    inline constexpr NumberOption channels { 1.0, 2.0, true, "1 or 2 channels" };
} // namespace numberOptions

// "--block \"1e9\": a whole block size of 1 to 65536 samples"
juce::String optionError (const juce::String& option, const juce::String& value, const juce::String& expected);
} // namespace quorvane::tools
