/*
 * SignalMeter sums peaks and squares per channel, block by block, and hands out copies with RMS
 * added; SignalFigures pools them across channels.
 */
#include "SignalFigures.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <span>

namespace quorvane::tools
{
float SignalFigures::overallPeak() const
{
    return peak.empty() ? 0.0f : *std::max_element (peak.begin(), peak.end());
}

float SignalFigures::overallRms() const
{
    // RMS pooled over all channels: one channel at RMS 1 and one silent give sqrt (N / 2N), about
    // 0.707. Skipped non-finite samples still count in numSamples, as zeros.
    const auto total = (double) sumOfSquares.size() * (double) numSamples;
    return total > 0.0 ? (float) std::sqrt (std::accumulate (sumOfSquares.begin(), sumOfSquares.end(), 0.0) / total) : 0.0f;
}

bool SignalFigures::isSilent() const
{
    // Peaks skip NaN and infinity, so all-NaN audio has peak 0; the count keeps it from being
    // silent.
    return nonFiniteSamples == 0 && overallPeak() == 0.0f;
}

SignalMeter::SignalMeter (int numChannels)
{
    sums.peak.assign ((size_t) numChannels, 0.0f);
    sums.sumOfSquares.assign ((size_t) numChannels, 0.0);
}

void SignalMeter::add (const juce::AudioBuffer<float>& audio, int startSample, int numSamples)
{
    sums.numSamples += numSamples;
    for (size_t channel = 0; channel < sums.peak.size(); ++channel)
    {
        auto& peak = sums.peak[channel];
        auto& sum = sums.sumOfSquares[channel];
        // audio must have at least the meter's channel count.
        for (const auto sample : std::span (audio.getReadPointer ((int) channel, startSample), (size_t) numSamples))
        {
            if (! std::isfinite (sample))
            {
                ++sums.nonFiniteSamples;
                continue;
            }
            peak = std::max (peak, std::abs (sample));
            sum += (double) sample * sample;
        }
    }
}

SignalFigures SignalMeter::figures() const
{
    // RMS is built in the copy, so sums.rms stays empty and repeated calls give the same figures.
    auto figures = sums;
    for (const auto sum : figures.sumOfSquares)
        figures.rms.push_back (figures.numSamples > 0 ? (float) std::sqrt (sum / (double) figures.numSamples) : 0.0f);
    return figures;
}

SignalFigures measureSignal (const juce::AudioBuffer<float>& audio)
{
    SignalMeter meter (audio.getNumChannels());
    meter.add (audio, 0, audio.getNumSamples());
    return meter.figures();
}

juce::String decibelsText (float gain)
{
    // A gain of 0.5 prints -6.02; zero or negative gains print -inf.
    return gain > 0.0f ? juce::String (juce::Decibels::gainToDecibels (gain, -1000.0f), 2) : juce::String ("-inf");
}

juce::String decibelsText (const std::vector<float>& gains)
{
    juce::StringArray texts;
    for (const auto gain : gains)
        texts.add (decibelsText (gain));
    return texts.joinIntoString (" / ") + " dBFS";
}
} // namespace quorvane::tools
