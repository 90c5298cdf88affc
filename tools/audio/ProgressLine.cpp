/*
 * Draws a progress line that update() rewrites in place, with a carriage return and padding, at
 * most every 250 ms; clear(), run by the destructor, blanks it.
 */
#include "ProgressLine.h"

#include <algorithm>

namespace quorvane::tools
{
namespace
{
    constexpr double intervalMs = 250.0;
}

// Total is at least 1, so update() never divides by zero, even for an empty input.
ProgressLine::ProgressLine (std::ostream& terminal, juce::int64 totalSamples, double rate)
    : out (terminal), total (std::max<juce::int64> (1, totalSamples)), sampleRate (rate)
{
}

ProgressLine::~ProgressLine()
{
    clear();
}

void ProgressLine::update (juce::int64 done)
{
    const auto now = juce::Time::getMillisecondCounterHiRes();
    if (now - lastShownMs < intervalMs)
        return;
    lastShownMs = now;

    const auto share = std::min (1.0, (double) done / (double) total);
    const auto text = "rendering: " + juce::String (juce::roundToInt (100.0 * share)) + " % (" + juce::String ((double) done / sampleRate, 1)
                    + " of " + juce::String ((double) total / sampleRate, 1) + " s)";
    // Spaces cover what is left of a longer line shown before: 40 characters then, 38 now, gives 2
    // spaces.
    out << "\r" << text << std::string (shownLength > (size_t) text.length() ? shownLength - (size_t) text.length() : 0, ' ') << std::flush;
    shownLength = (size_t) text.length();
}

void ProgressLine::clear()
{
    if (shownLength > 0)
        out << "\r" << std::string (shownLength, ' ') << "\r" << std::flush;
    shownLength = 0;
}
} // namespace quorvane::tools
