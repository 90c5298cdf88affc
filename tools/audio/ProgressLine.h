#pragma once

#include <juce_core/juce_core.h>

#include <ostream>

namespace quorvane::tools
{
// How far a render has come, on one line of a terminal that is rewritten in place a few times a
// second and cleared when the render ends.
class ProgressLine
{
public:
    // total: the samples the render expects to read.
    ProgressLine (std::ostream& terminal, juce::int64 total, double sampleRate);
    ~ProgressLine();

    void update (juce::int64 done);

private:
    void clear();

    std::ostream& out;
    const juce::int64 total;
    const double sampleRate;
    double lastShownMs = -1.0e9; // the first update shows at once
    size_t shownLength = 0;
};
} // namespace quorvane::tools
