/*
 * Generates each sample from its absolute index, so reading in blocks gives exactly what
 * makeTestSignal gives at once. TestSignalInput keeps the settings and a position, and fill()
 * writes one channel's block; noise comes from one generator per channel, moved ahead by
 * skipDraws() to where a single generator running through the channels would be.
 */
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
        // Sine, sweep and silence fall through to -6 dBFS.
        return -6.0;
    }

    void fill (TestSignal signal, float* samples, juce::int64 first, int numSamples, juce::int64 length, double sampleRate,
               double frequency, float gain, juce::Random& random)
    {
        constexpr auto twoPi = juce::MathConstants<double>::twoPi;

        switch (signal)
        {
            case TestSignal::noise:
            {
                // A uniform draw in [-a, a] has RMS a / sqrt 3, so the noise's RMS equals gain: at
                // -12 dBFS, gain about 0.251, amplitude about 0.435.
                const auto amplitude = gain * std::sqrt (3.0f); // uniform: rms = a / sqrt 3
                for (int i = 0; i < numSamples; ++i)
                    samples[i] = amplitude * (2.0f * random.nextFloat() - 1.0f);
                break;
            }
            case TestSignal::sine:
                for (int i = 0; i < numSamples; ++i)
                    samples[i] = gain * (float) std::sin (twoPi * frequency * (double) (first + i) / sampleRate);
                break;
            case TestSignal::impulse:
                for (int i = 0; i < numSamples; ++i)
                    samples[i] = first + i == 0 ? gain : 0.0f;
                break;
            case TestSignal::sweep:
            {
                // Phase of an exponential sweep f(t) = f0 (f1 / f0)^(t / T).
                const double f0 = 20.0, f1 = std::max (f0, std::min (frequency, 0.45 * sampleRate));
                // f1 was kept between 20 Hz and 0.45 x the rate: the 20 kHz default at 44100 Hz
                // becomes 19845 Hz.
                const double duration = (double) length / sampleRate, k = std::log (f1 / f0);
                for (int i = 0; i < numSamples; ++i)
                {
                    const double t = (double) (first + i) / sampleRate;
                    // The phase is the integral of 2 pi f(t), so it runs on without jumps across
                    // blocks; k is 0 only when f1 is 20 Hz, which gives a steady 20 Hz tone.
                    const double phase = k > 0.0 ? twoPi * f0 * duration / k * (std::exp (k * t / duration) - 1.0) : twoPi * f0 * t;
                    samples[i] = gain * (float) std::sin (phase);
                }
                break;
            }
            case TestSignal::silence:
                juce::FloatVectorOperations::clear (samples, numSamples);
                break;
        }
    }

    // Moves a generator on by steps draws at once. Its state follows s' = (a s + c) mod 2^48, so
    // n steps are s' = (A s + C) mod 2^48 with A = a^n and C = c (a^(n-1) + ... + 1), built up by
    // squaring.
    void skipDraws (juce::Random& random, juce::uint64 steps)
    {
        constexpr juce::uint64 mask = 0xffffffffffffULL;
        juce::uint64 multiplier = 0x5deece66dULL, increment = 11, totalMultiplier = 1, totalIncrement = 0;
        // Binary exponentiation of one step: for steps = 3 the first bit takes (a, c), then the
        // squared step (a^2, (a + 1) c) makes a^3 and c (a^2 + a + 1).
        for (; steps > 0; steps >>= 1)
        {
            if ((steps & 1) != 0)
            {
                // Products wrap modulo 2^64, a multiple of 2^48, so masking after each keeps them
                // exact modulo 2^48.
                totalMultiplier = (totalMultiplier * multiplier) & mask;
                totalIncrement = (totalIncrement * multiplier + increment) & mask;
            }
            increment = ((multiplier + 1) * increment) & mask;
            multiplier = (multiplier * multiplier) & mask;
        }
        random.setSeed ((juce::int64) (((juce::uint64) random.getSeed() * totalMultiplier + totalIncrement) & mask));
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

TestSignalInput::TestSignalInput (TestSignal s, int channels, juce::int64 numSamples, double rate, const SignalShape& shape)
    : signal (s), numChannels (channels), length (numSamples), sampleRate (rate),
      frequency (shape.frequency.value_or (s == TestSignal::sweep ? 20000.0 : 1000.0)),
      gain (juce::Decibels::decibelsToGain ((float) shape.levelDecibels.value_or (defaultLevel (s)), -1000.0f))
{
    // One generator for all channels: channel c's noise follows the c x length draws before it.
    for (int channel = 0; channel < numChannels; ++channel)
    {
        // Each channel starts from the same seed and skips channel x length draws, one draw per
        // noise sample; generators are made whatever the signal.
        noise.emplace_back (0x5eed);
        skipDraws (noise.back(), (juce::uint64) (channel * length));
    }
}

int TestSignalInput::read (juce::AudioBuffer<float>& audio, int startSample, int numSamples)
{
    // count is 0 once position reaches length, and then nothing is written.
    const auto count = (int) std::min<juce::int64> (numSamples, length - position);
    for (int channel = 0; channel < numChannels && count > 0; ++channel)
        fill (signal, audio.getWritePointer (channel, startSample), position, count, length, sampleRate, frequency, gain,
              noise[(size_t) channel]);
    position += std::max (0, count);
    return std::max (0, count);
}

juce::AudioBuffer<float> makeTestSignal (TestSignal signal, int numChannels, int numSamples, double sampleRate, const SignalShape& shape)
{
    juce::AudioBuffer<float> audio (numChannels, numSamples);
    TestSignalInput (signal, numChannels, numSamples, sampleRate, shape).read (audio, 0, numSamples);
    return audio;
}
} // namespace quorvane::tools
