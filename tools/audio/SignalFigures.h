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
    juce::int64 numSamples = 0;
    juce::int64 nonFiniteSamples = 0;

    float overallPeak() const;
    float overallRms() const;
    bool isSilent() const; // every sample 0
};

// The figures of audio that comes block by block.
class SignalMeter
{
public:
    explicit SignalMeter (int numChannels);

    void add (const juce::AudioBuffer<float>& audio, int startSample, int numSamples);
    SignalFigures figures() const;

private:
    SignalFigures sums;
};

SignalFigures measureSignal (const juce::AudioBuffer<float>& audio);

// A level as the render hosts print it: dBFS with two decimals, "-inf" for silence.
juce::String decibelsText (float gain);

// One level per channel: "-6.02 / -6.03 dBFS".
juce::String decibelsText (const std::vector<float>& gains);
} // namespace quorvane::tools
