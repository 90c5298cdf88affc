#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace quorvane::tools
{
// Peak and RMS per channel, and the count of NaN and infinite samples, which the peaks and RMS
// leave out.
struct SignalFigures
{
    std::vector<float> peak, rms;
    std::vector<double> sumOfSquares;
    int numSamples = 0;
    int nonFiniteSamples = 0;

    float overallPeak() const;
    float overallRms() const;
};

SignalFigures measureSignal (const juce::AudioBuffer<float>& audio);
} // namespace quorvane::tools
