#pragma once

#include "engine/units/RuntimeDeviceFixture.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <random>
#include <vector>

namespace tarvex::test
{
inline std::vector<float> sine (double frequency, double rate, int numSamples, float amplitude = 0.5f)
{
    std::vector<float> signal ((size_t) numSamples);
    for (size_t n = 0; n < signal.size(); ++n)
        signal[n] = amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * (double) n / rate);
    return signal;
}

inline std::vector<float> whiteNoise (int numSamples, unsigned seed = 1, float amplitude = 0.5f)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<float> distribution (-amplitude, amplitude);
    std::vector<float> signal ((size_t) numSamples);
    for (auto& x : signal)
        x = distribution (generator);
    return signal;
}

// The amplitude of one frequency in a Hann-windowed stretch of the signal (from `start` on), so
// that a strong neighbour leaks little into a weak one.
inline double windowedToneLevel (const std::vector<float>& signal, double frequency, double rate, size_t start = 0)
{
    const size_t count = signal.size() - start;
    const double w = juce::MathConstants<double>::twoPi * frequency / rate;
    double re = 0.0, im = 0.0;
    for (size_t n = 0; n < count; ++n)
    {
        const double window = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * (double) n / (double) count);
        re += window * signal[start + n] * std::cos (w * (double) n);
        im += window * signal[start + n] * std::sin (w * (double) n);
    }
    return 4.0 * std::sqrt (re * re + im * im) / (double) count;
}

inline double rms (const std::vector<float>& signal, size_t start = 0, size_t end = 0)
{
    end = end == 0 ? signal.size() : end;
    double sum = 0.0;
    for (size_t n = start; n < end; ++n)
        sum += (double) signal[n] * signal[n];
    return std::sqrt (sum / (double) std::max<size_t> (1, end - start));
}

inline double decibels (double ratio) { return 20.0 * std::log10 (std::max (ratio, 1.0e-30)); }

// The delay at which the output best matches the input.
inline int bestDelay (const std::vector<float>& input, const std::vector<float>& out, int from, int to, size_t start)
{
    int best = from;
    double bestScore = -1.0e30;
    for (int d = from; d <= to; ++d)
    {
        double score = 0.0;
        for (size_t n = start; n < out.size(); ++n)
            score += (double) out[n] * input[n - (size_t) d];
        if (score > bestScore)
        {
            bestScore = score;
            best = d;
        }
    }
    return best;
}

struct StereoSignal
{
    std::vector<float> left, right;
};

// Plays a stereo signal (right = left unless given) through a unit in blocks of `blockSize`,
// running the block update before each block, and returns both output channels of port 0.
template <typename Unit>
StereoSignal render (Unit& unit, const std::vector<float>& left, const std::vector<float>* right = nullptr,
                     int blockSize = 64, const std::vector<float>* secondPort = nullptr)
{
    StereoSignal out { std::vector<float> (left.size()), std::vector<float> (left.size()) };
    for (size_t n = 0; n < left.size(); ++n)
    {
        if (n % (size_t) blockSize == 0)
            unit.block();

        const float r = right != nullptr ? (*right)[n] : left[n];
        const Frame second = secondPort != nullptr ? Frame { (*secondPort)[n], (*secondPort)[n] } : Frame {};
        const auto frame = unit.sample ({ left[n], r }, second);
        out.left[n] = frame.left;
        out.right[n] = frame.right;
    }
    return out;
}
} // namespace tarvex::test
