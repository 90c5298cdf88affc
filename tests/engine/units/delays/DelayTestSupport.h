#pragma once

#include "engine/units/RuntimeDeviceFixture.h"

#include "datamodel/DataModelTimeRangeModTarget.h"

#include <cmath>
#include <vector>

namespace tarvex::test
{
// Sets a duration target to a free time of up to 5 s: its upper end at that time, its position at 1.
inline void setDuration (DataModelDurationModTarget& target, float seconds)
{
    setCommitted (target.to.getTimeValue(), seconds);
    setCommitted (target.position, 1.0f);
}

// Sets a duration target to a tempo-synced time of `wholeNotes` whole notes (2 s each at 120 bpm).
inline void setSyncedDuration (DataModelDurationModTarget& target, int wholeNotes)
{
    setCommitted (target.to.getTempoSync(), true);
    setCommitted (target.to.getNoteValue(), 0);
    setCommitted (target.to.getNoteFactor(), wholeNotes);
    setCommitted (target.position, 1.0f);
}

// The unit's outputs for an input that is `impulse` at sample 0 and silent after it.
template <typename Unit>
std::vector<Frame> impulseResponse (Unit& unit, int numSamples, Frame impulse = { 1.0f, 1.0f })
{
    std::vector<Frame> out;
    out.reserve ((size_t) numSamples);
    for (int i = 0; i < numSamples; ++i)
        out.push_back (unit.sample (i == 0 ? impulse : Frame {}));
    return out;
}

// The indices where a channel of a response is not 0, with their values.
inline std::vector<std::pair<int, float>> nonZero (const std::vector<Frame>& response, bool left, float threshold = 0.0f)
{
    std::vector<std::pair<int, float>> found;
    for (size_t i = 0; i < response.size(); ++i)
        if (const float v = left ? response[i].left : response[i].right; std::abs (v) > threshold)
            found.emplace_back ((int) i, v);
    return found;
}

// Reproducible white noise in -1..1.
inline std::vector<float> noise (int numSamples, int seed = 1)
{
    juce::Random random (seed);
    std::vector<float> values ((size_t) numSamples);
    for (auto& v : values)
        v = random.nextFloat() * 2.0f - 1.0f;
    return values;
}

// The magnitude of one frequency in a signal (Goertzel), normalised so that a full-scale sine gives 1.
inline double toneLevel (const std::vector<float>& signal, double frequency, double rate)
{
    const double w = juce::MathConstants<double>::twoPi * frequency / rate;
    double re = 0.0, im = 0.0;
    for (size_t n = 0; n < signal.size(); ++n)
    {
        re += signal[n] * std::cos (w * (double) n);
        im += signal[n] * std::sin (w * (double) n);
    }
    return 2.0 * std::sqrt (re * re + im * im) / (double) signal.size();
}
} // namespace tarvex::test
