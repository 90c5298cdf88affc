#pragma once

#include "RuntimeDeviceFixture.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <complex>
#include <vector>

namespace tarvex::test
{
// Runs an impulse (left only) through a band split and returns the sum over its first numBands
// output ports, left channel, sample by sample.
template <typename Device>
std::vector<double> summedImpulseResponse (RuntimeDevice<Device>& split, int numBands, int length)
{
    std::vector<double> sum ((size_t) length);

    for (int n = 0; n < length; ++n)
    {
        split.sample ({ n == 0 ? 1.0f : 0.0f, 0.0f });

        for (int band = 0; band < numBands; ++band)
            sum[(size_t) n] += split.output (band).left;
    }

    return sum;
}

// The magnitude in dB of a response at a frequency, by direct evaluation of its transform.
inline double magnitudeDecibels (const std::vector<double>& response, double frequency, double rate)
{
    std::complex<double> h;
    const double w = juce::MathConstants<double>::twoPi * frequency / rate;

    for (size_t n = 0; n < response.size(); ++n)
        h += response[n] * std::polar (1.0, -w * (double) n);

    return 20.0 * std::log10 (std::abs (h));
}
} // namespace tarvex::test
