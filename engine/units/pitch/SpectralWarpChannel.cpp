#include "SpectralWarpChannel.h"

#include <algorithm>
#include <cmath>

namespace tarvex
{
namespace
{
constexpr float pi = juce::MathConstants<float>::pi;
constexpr float hopPhase = juce::MathConstants<float>::halfPi; // bin 1's advance over N / 4

float wrapToPi (float phase) noexcept
{
    auto k = (long) (phase / pi);
    k += k % 2;
    return phase - pi * (float) k;
}
} // namespace

void SpectralWarpChannel::prepare (double sampleRate, int frameSize)
{
    if (frameSize != fftSize || stft == nullptr)
    {
        stft = std::make_unique<StftProcessor> (frameSize, frameSize / 4, 2);
        fftSize = frameSize;
        halfSize = frameSize / 2;
        for (auto* values : { &analysisPhase, &magnitude, &frequency, &warpedMagnitude, &warpedFrequency, &synthesisPhase, &phaseOffset })
            values->assign ((size_t) halfSize, 0.0f);
    }

    binWidth = (float) (sampleRate / frameSize);
    reset();
}

void SpectralWarpChannel::reset() noexcept
{
    if (stft == nullptr)
        return;

    stft->reset();
    for (auto* values : { &analysisPhase, &synthesisPhase, &phaseOffset })
        std::fill (values->begin(), values->end(), 0.0f);
}

float SpectralWarpChannel::process (float input, const UserCurveView& curve, float amount) noexcept
{
    if (stft == nullptr)
        return 0.0f;

    bool frame = false;
    const float y = stft->processSample (input, frame, false);
    if (frame)
        processFrame (curve, amount);
    return y;
}

void SpectralWarpChannel::processFrame (const UserCurveView& curve, float amount) noexcept
{
    float* const spectrum = stft->getSpectrum (0);

    for (int i = 0; i < halfSize; ++i)
    {
        const float re = spectrum[2 * i], im = spectrum[2 * i + 1];
        const float phase = std::atan2 (im, re);
        const float d = wrapToPi (phase - analysisPhase[(size_t) i] - (float) i * hopPhase);
        analysisPhase[(size_t) i] = phase;
        magnitude[(size_t) i] = std::sqrt (re * re + im * im);
        frequency[(size_t) i] = ((float) i + d * 2.0f / pi) * binWidth;
    }

    std::fill (warpedMagnitude.begin(), warpedMagnitude.end(), 0.0f);
    std::fill (warpedFrequency.begin(), warpedFrequency.end(), 0.0f);

    const int mapped = std::min ((int) std::floor (highestFrequency / binWidth), halfSize);
    for (int i = 0; i < mapped; ++i)
    {
        float factor = 1.0f;
        if (i > 0)
        {
            const float f = (float) i * binWidth;
            const float u = (std::log10 (f) - logMin) / logRange;
            const float v = evaluateUserCurve (curve, u);
            const float target = std::pow (10.0f, v * logRange + logMin);
            factor = 1.0f + amount * (target / f - 1.0f);
        }

        const auto k = (int) std::lround ((float) i * factor);
        if (k >= 1 && k < halfSize)
        {
            warpedMagnitude[(size_t) k] += magnitude[(size_t) i];
            warpedFrequency[(size_t) k] = factor * frequency[(size_t) i];
        }
    }

    for (int i = 0; i < halfSize; ++i)
    {
        const float q = wrapToPi (synthesisPhase[(size_t) i] + (warpedFrequency[(size_t) i] - (float) i * binWidth) / binWidth * hopPhase
                                  + (float) i * hopPhase);
        synthesisPhase[(size_t) i] = q;

        // Steady partials are drawn slowly back towards the analysis phase.
        const float e = wrapToPi (analysisPhase[(size_t) i] - q);
        if (std::abs (e - phaseOffset[(size_t) i]) < 0.01f)
            synthesisPhase[(size_t) i] = q + 0.1f * e;
        phaseOffset[(size_t) i] = e;

        const float ph = synthesisPhase[(size_t) i];
        spectrum[2 * i] = warpedMagnitude[(size_t) i] * std::cos (ph);
        spectrum[2 * i + 1] = warpedMagnitude[(size_t) i] * std::sin (ph);
    }
}
} // namespace tarvex
