#pragma once

#include "engine/units/RuntimeDeviceFixture.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace tarvex::test
{
// The steady-state gain of a single-input device at one frequency: a sine runs through both
// channels long enough for the filter to settle, then the output's component at that frequency is
// measured over whole periods.
template <typename Device>
double steadySineGain (RuntimeDevice<Device>& device, double frequency, int settleSamples = 24000, int measureSamples = 9600)
{
    const double w = juce::MathConstants<double>::twoPi * frequency / device.engineRate;
    double re = 0.0, im = 0.0;

    for (int n = 0; n < settleSamples + measureSamples; ++n)
    {
        const auto x = (float) std::sin (w * n);
        const double y = device.sample ({ x, x }).left;

        if (n >= settleSamples)
        {
            re += y * std::sin (w * n);
            im += y * std::cos (w * n);
        }
    }

    return 2.0 * std::hypot (re, im) / measureSamples;
}
} // namespace tarvex::test
