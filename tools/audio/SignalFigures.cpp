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
    const auto total = (double) sumOfSquares.size() * numSamples;
    return total > 0.0 ? (float) std::sqrt (std::accumulate (sumOfSquares.begin(), sumOfSquares.end(), 0.0) / total) : 0.0f;
}

SignalFigures measureSignal (const juce::AudioBuffer<float>& audio)
{
    SignalFigures figures;
    figures.numSamples = audio.getNumSamples();

    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
    {
        float peak = 0.0f;
        double sum = 0.0;
        for (const auto sample : std::span (audio.getReadPointer (channel), (size_t) audio.getNumSamples()))
        {
            if (! std::isfinite (sample))
            {
                ++figures.nonFiniteSamples;
                continue;
            }
            peak = std::max (peak, std::abs (sample));
            sum += (double) sample * sample;
        }
        figures.peak.push_back (peak);
        figures.sumOfSquares.push_back (sum);
        figures.rms.push_back (figures.numSamples > 0 ? (float) std::sqrt (sum / figures.numSamples) : 0.0f);
    }
    return figures;
}
} // namespace quorvane::tools
