#include "TestSignals.h"

#include <cmath>

namespace quorvane::tools
{
namespace
{
    double defaultLevel (TestSignal signal)
    {
        switch (signal)
        {
            case TestSignal::noise: return -12.0;
            case TestSignal::impulse: return 0.0;
            case TestSignal::sine:
            case TestSignal::sweep:
            case TestSignal::silence: break;
        }
        return -6.0;
    }

    void fill (TestSignal signal, float* samples, int numSamples, double sampleRate, double frequency, float gain, juce::Random& random)
    {
        constexpr auto twoPi = juce::MathConstants<double>::twoPi;

        switch (signal)
        {
            case TestSignal::noise:
            {
                const auto amplitude = gain * std::sqrt (3.0f); // uniform: rms = a / sqrt 3
                for (int i = 0; i < numSamples; ++i)
                    samples[i] = amplitude * (2.0f * random.nextFloat() - 1.0f);
                break;
            }
            case TestSignal::sine:
                for (int i = 0; i < numSamples; ++i)
                    samples[i] = gain * (float) std::sin (twoPi * frequency * i / sampleRate);
                break;
            case TestSignal::impulse:
                if (numSamples > 0)
                    samples[0] = gain;
                break;
            case TestSignal::sweep:
            {
                // Phase of an exponential sweep f(t) = f0 (f1 / f0)^(t / T).
                const double f0 = 20.0, f1 = std::max (f0, std::min (frequency, 0.45 * sampleRate));
                const double duration = numSamples / sampleRate, k = std::log (f1 / f0);
                for (int i = 0; i < numSamples; ++i)
                {
                    const double t = i / sampleRate;
                    const double phase = k > 0.0 ? twoPi * f0 * duration / k * (std::exp (k * t / duration) - 1.0) : twoPi * f0 * t;
                    samples[i] = gain * (float) std::sin (phase);
                }
                break;
            }
            case TestSignal::silence:
                break;
        }
    }
} // namespace

std::optional<TestSignal> testSignalFromName (const juce::String& name)
{
    if (name == "noise") return TestSignal::noise;
    if (name == "sine") return TestSignal::sine;
    if (name == "impulse") return TestSignal::impulse;
    if (name == "silence") return TestSignal::silence;
    if (name == "sweep") return TestSignal::sweep;
    return std::nullopt;
}

juce::AudioBuffer<float> makeTestSignal (TestSignal signal, int numChannels, int numSamples, double sampleRate, const SignalShape& shape)
{
    juce::AudioBuffer<float> audio (numChannels, numSamples);
    audio.clear();
    const auto defaultFrequency = signal == TestSignal::sweep ? 20000.0 : 1000.0;
    const auto gain = juce::Decibels::decibelsToGain ((float) shape.levelDecibels.value_or (defaultLevel (signal)), -1000.0f);

    // One generator for all channels: noise differs between channels, everything else is the same.
    juce::Random random (0x5eed);
    for (int channel = 0; channel < numChannels; ++channel)
        fill (signal, audio.getWritePointer (channel), numSamples, sampleRate, shape.frequency.value_or (defaultFrequency), gain, random);
    return audio;
}
} // namespace quorvane::tools
