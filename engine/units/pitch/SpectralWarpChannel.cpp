/*
 * Warps one channel's spectrum frame by frame. process feeds each sample to the STFT, and whenever
 * a spectrum is ready processFrame rewrites it in place. Each frame is analysed into a magnitude
 * and a true frequency per bin, each bin below 22050 Hz is moved to round(i × factor), and new
 * phases are integrated from the moved frequencies. analysisPhase, synthesisPhase and phaseOffset
 * carry over between frames; before prepare, process returns 0.
 */
#include "SpectralWarpChannel.h"

#include <algorithm>
#include <cmath>

namespace tarvex
{
namespace
{
constexpr double pi = juce::MathConstants<double>::pi;

// Bin i's expected advance over N / 4, i pi / 2, taken modulo 2 pi so that it stays exact.
double hopPhaseOf (int bin) noexcept { return (bin % 4) * juce::MathConstants<double>::halfPi; }

// Wraps into about (−π, π] by removing an even multiple of π. For 4, k = 1 becomes 2, giving 4 −
// 2π ≈ −2.28; for −4, k = −1 becomes −2, giving ≈ 2.28.
double wrapToPi (double phase) noexcept
{
    auto k = (long) (phase / pi);
    k += k % 2;
    return phase - pi * (double) k;
}
} // namespace

void SpectralWarpChannel::prepare (double sampleRate, int frameSize)
{
    // Buffers are reallocated only for a new size; the halfSize bins run from DC to just below
    // Nyquist.
    if (frameSize != fftSize || stft == nullptr)
    {
        stft = std::make_unique<StftProcessor> (frameSize, frameSize / 4, 2);
        fftSize = frameSize;
        halfSize = frameSize / 2;
        for (auto* values : { &analysisPhase, &magnitude, &warpedMagnitude, &synthesisPhase, &phaseOffset })
            values->assign ((size_t) halfSize, 0.0f);
        for (auto* values : { &frequency, &warpedFrequency })
            values->assign ((size_t) halfSize, 0.0);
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
        const double re = spectrum[2 * i], im = spectrum[2 * i + 1];
        const auto phase = (float) std::atan2 (im, re);
        const double d = wrapToPi ((double) phase - analysisPhase[(size_t) i] - hopPhaseOf (i));
        analysisPhase[(size_t) i] = phase;
        magnitude[(size_t) i] = (float) std::sqrt (re * re + im * im);
        // One bin of offset adds π / 2 per hop, so d × 2 / π is the offset in bins: bin 10 with d
        // = π / 4 reads 10.5 bins, or 492.19 Hz at 46.875 Hz per bin.
        frequency[(size_t) i] = (i + d * 2.0 / pi) * binWidth;
    }

    std::fill (warpedMagnitude.begin(), warpedMagnitude.end(), 0.0f);
    std::fill (warpedFrequency.begin(), warpedFrequency.end(), 0.0);

    // Bins at or above 22050 Hz are never mapped; at 44.1 kHz with N = 1024, all 512 bins qualify.
    const int mapped = std::min ((int) std::floor (highestFrequency / binWidth), halfSize);
    for (int i = 0; i < mapped; ++i)
    {
        double factor = 1.0;
        // Bin 0 has no log position and keeps factor 1, but it lands on k = 0 and is dropped
        // below.
        if (i > 0)
        {
            const double f = i * (double) binWidth;
            const auto u = (float) ((std::log10 (f) - logMin) / logRange);
            const float v = evaluateUserCurve (curve, u);
            // target / f, taken as the curve's step on the log axis from the very position it
            // was given: a curve that returns its input then moves nothing, where the rounding
            // of u would otherwise shift every bin slightly and let the phases drift.
            const double ratio = std::pow (10.0, ((double) v - (double) u) * logRange);
            factor = 1.0 + amount * (ratio - 1.0);
        }

        // Bin 100 with factor 1.5 goes to bin 150. When several sources land on one bin, their
        // magnitudes add and the frequency is that of the highest source.
        const auto k = (int) std::lround (i * factor);
        if (k >= 1 && k < halfSize)
        {
            warpedMagnitude[(size_t) k] += magnitude[(size_t) i];
            warpedFrequency[(size_t) k] = factor * frequency[(size_t) i];
        }
    }

    for (int i = 0; i < halfSize; ++i)
    {
        // Empty bins have deviation −i and zero magnitude, so whatever phase they get, they stay
        // silent.
        const double deviation = (warpedFrequency[(size_t) i] - i * (double) binWidth) / binWidth;
        const double q = wrapToPi (synthesisPhase[(size_t) i] + deviation * juce::MathConstants<double>::halfPi + hopPhaseOf (i));
        double ph = q;

        // Steady partials are drawn slowly back towards the analysis phase.
        const auto e = (float) wrapToPi (analysisPhase[(size_t) i] - q);
        // e is kept per bin, and a bin counts as steady only when e changed by less than 0.01 rad
        // since the last frame; then 10% of the error is applied.
        if (std::abs (e - phaseOffset[(size_t) i]) < 0.01f)
            ph = q + 0.1 * e;
        phaseOffset[(size_t) i] = e;
        synthesisPhase[(size_t) i] = (float) ph;

        spectrum[2 * i] = (float) (warpedMagnitude[(size_t) i] * std::cos (ph));
        spectrum[2 * i + 1] = (float) (warpedMagnitude[(size_t) i] * std::sin (ph));
    }
}
} // namespace tarvex
