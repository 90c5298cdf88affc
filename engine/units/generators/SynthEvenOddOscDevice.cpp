/*
 * Generates a feedback sine oscillator once per sample. The previous output is squared and mixed
 * by harmonics, then fed back into the phase, so colour sets the feedback depth. The result is
 * averaged with the last output, tilted, faded toward the top of the band, DC-blocked and scaled
 * by the amplitude smoother. resetState zeroes the phase, the feedback memory and the DC blocker
 * state.
 */
#include "SynthEvenOddOscDevice.h"

#include "catalogue/generators/DataModelEvenOddOscDevice.h"
#include "runtime/EngineContext.h"

#include <cmath>

namespace tarvex
{
SynthEvenOddOscDevice::SynthEvenOddOscDevice (DataModelEvenOddOscDevice& device)
    : SynthDeviceBase (device, device.portMeters),
      gain (*this, device.getGain()),
      frequency (*this, device.getFrequency()),
      colour (*this, device.getColour()),
      harmonics (*this, device.getHarmonics()),
      amplitudeSmoother (0, nullptr, -0.5f * gain.value),
      frequencySmoother (0, &frequency.value, frequency.value),
      on (device.getOn().committedValue)
{
    addSmoother (amplitudeSmoother);
    addSmoother (frequencySmoother);
}

void SynthEvenOddOscDevice::resetState()
{
    phase = 0.0f;
    previous = 0.0f;
    dcState = 0.0f;
}

void SynthEvenOddOscDevice::process()
{
    constexpr float pi = juce::MathConstants<float>::pi;
    constexpr float twoPi = juce::MathConstants<float>::twoPi;

    const float increment = frequencySmoother.step() * context->inverseEngineRateFloat;
    // For example, an increment of 0.01 gives g = 0.49. Then g^6 x 54 is about 0.747 before colour
    // and pi are applied.
    const double g = 0.5 - (double) increment;
    const float depth = (float) (g * g * g * g * g * g * 54.0) * colour.value * pi;

    const float h = harmonics.value;
    const float y1 = previous;
    const float s = std::sin (((1.0f - h) * y1 - h * y1 * y1) * depth + (phase * twoPi - pi));
    const float y = (s + y1) * 0.5f;
    previous = y;

    // The level factor falls from 1 at DC to 0 at increment 0.5, and it clamps at 0 above that.
    float v = (y * 2.5f - y1 * 1.5f) * juce::jlimit (0.0f, 1.0f, 1.0f - 2.0f * increment);
    // This is a one-pole tracker of the signal's mean, which the next line subtracts.
    dcState = (dcState - v) * context->dcBlockerCoefficient + v;
    v -= dcState;

    // While the unit is off, the level glides to 0 instead of cutting, and the oscillator keeps
    // running.
    const float a = amplitudeSmoother.stepTowards (on ? -0.5f * gain.value : 0.0f);
    outputLeft[0] = a * v;
    outputRight[0] = a * v;

    phase += increment;
    // A single subtraction wraps the phase back into 0..1 only while the increment stays below one
    // turn.
    if (phase >= 1.0f)
        phase -= 1.0f;
}
} // namespace tarvex
