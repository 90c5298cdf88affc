/*
 * Reshapes a signal's spectral envelope per STFT frame. On each finished frame, process computes
 * half the log envelope of spectrum 0 into spectrum 1 by cepstral liftering. For each bin,
 * sourcePosition picks a position to read the envelope from, and the bin is scaled by the ratio of
 * the envelope there to its own. amount blends that ratio toward 1. setup must run first: without
 * it there is no transform, and process returns 0.
 */
#include "CepstralWarpChannel.h"

#include <algorithm>
#include <cmath>

namespace tarvex
{
void CepstralWarpChannel::setup (double rate, int size)
{
    sampleRate = rate;

    // A channel starts without a transform: make one whenever there is none, whatever N was.
    if (size != fftSize || stft == nullptr)
    {
        stft = std::make_unique<StftProcessor> (size, size / 4, 2);
        fftSize = size;
        halfSize = size / 2;
    }

    binWidth = rate / (double) size;
    // For example, a rate of 48000 and N = 2048 give a bin width of 23.4375, bin1k = 43 and span =
    // 939 - 43 = 896.
    bin1k = (int) std::lround (1000.0 / binWidth);
    // Keeping span at 1 or more stops the division in sourcePosition from dividing by zero.
    span = std::max ((int) std::lround (22000.0 / binWidth) - bin1k, 1);
    reset();
}

void CepstralWarpChannel::reset() noexcept
{
    if (stft != nullptr)
        stft->reset();
}

int CepstralWarpChannel::lifterLength (int halfSize, float resolution) noexcept
{
    // For example, halfSize 512 gives a lifter of 5 at resolution 0 and 150 at resolution 1.
    return (int) std::lround ((float) halfSize * (resolution * 0.283203125f + 0.009765625f));
}

// Spectrum 1's real parts become half the smoothed natural-log magnitude of spectrum 0: the
// cepstrum's quefrencies below the lifter, on the positive side only, with quefrency 0 halved.
void CepstralWarpChannel::findHalfLogEnvelope (int lifter) noexcept
{
    const int n = fftSize;
    const float* const spectrum = stft->getSpectrum (0);
    float* const logSpectrum = stft->getScratch();
    float* const cepstrum = stft->getTransformInput(); // free until the next frame is windowed
    float* const work = stft->getFftWork();
    const auto& fft = stft->getSetup();

    for (int i = 0; i < n; ++i)
    {
        // The 1.0e-5 floor keeps the log finite for an empty bin.
        logSpectrum[2 * i] = std::log (std::hypot (spectrum[2 * i], spectrum[2 * i + 1]) + 1.0e-5f);
        logSpectrum[2 * i + 1] = 0.0f;
    }

    performFft (fft, logSpectrum, cepstrum, work, FftDirection::inverse);

    const float scale = 1.0f / (float) n;
    const int kept = std::clamp (lifter, 1, n);
    for (int i = 0; i < 2 * kept; ++i)
        cepstrum[i] *= scale;
    // Slots 0 and 1 are quefrency 0, as real and imaginary parts.
    cepstrum[0] *= 0.5f;
    cepstrum[1] *= 0.5f;
    // Only the kept quefrencies survive, which smooths the log spectrum into an envelope.
    std::fill (cepstrum + 2 * kept, cepstrum + 2 * n, 0.0f);

    performFft (fft, cepstrum, stft->getSpectrum (1), work, FftDirection::forward);
}

float CepstralWarpChannel::sourcePosition (int bin, const FrameSettings& settings, float octaveRatio) const noexcept
{
    const float i = (float) bin;
    const float w = settings.warp;
    const float u = (float) (bin - bin1k) / (float) span; // 0 at 1 kHz, 1 at 22 kHz

    switch (settings.mode)
    {
        // For example, a warp of 0.5 gives an octaveRatio of 0.5, so bin i reads the envelope from
        // bin i/2 and the envelope moves up an octave.
        case 0: return i * octaveRatio;
        case 1:
        {
            // Bins outside 1 kHz..22 kHz keep their own envelope.
            if (u < 0.0f || u > 1.0f)
                return i;

            // For example, w = 0.5 gives an exponent of about 1.82, and |w| = 1 gives 10.
            const float exponent = 1.0f / (1.0f - std::abs (w) * 0.9f);
            const float bent = w >= 0.0f ? std::pow (u, exponent) : 1.0f - std::pow (1.0f - u, exponent);
            return (float) bin1k + (float) span * bent;
        }
        case 2: return i + std::sin (u * settings.resolution * 200.0f) * w * 50.0f;
        case 3: return i * (std::fmod (u * settings.resolution * 50.0f, 1.0f) * w + octaveRatio);
        default: return i;
    }
}

float CepstralWarpChannel::process (float input, const FrameSettings& settings) noexcept
{
    if (stft == nullptr)
        return 0.0f;

    bool frameReady = false;
    // The sample's output is taken before this frame's spectrum is edited below.
    const float output = stft->processSample (input, frameReady, false);
    if (! frameReady)
        return output;

    findHalfLogEnvelope (lifterLength (halfSize, settings.resolution));

    const float* const envelope = stft->getSpectrum (1); // real parts: half the log envelope
    float* const spectrum = stft->getSpectrum (0);
    const float octaveRatio = std::pow (4.0f, -settings.warp);
    const float top = (float) halfSize;

    // Bin 0 and bin halfSize and above are left as they are.
    for (int bin = 1; bin < halfSize; ++bin)
    {
        const float own = envelope[2 * bin];
        const float b = sourcePosition (bin, settings, octaveRatio);

        // Below bin 1 (or not a number) the envelope stays; from the top bin on there is none.
        float warped = own;
        // A NaN position fails this test, so the bin keeps its own envelope and its gain stays 1.
        if (b >= 1.0f)
        {
            // Requiring ceil(b) below top keeps below + 1 inside the envelope.
            if (std::ceil (b) < top)
            {
                const auto below = (int) b;
                const float low = envelope[2 * below];
                warped = low + (envelope[2 * (below + 1)] - low) * (b - (float) below);
            }
            else
            {
                // A value of -1000 makes the exponential about 0, so the bin is scaled by 1 -
                // amount.
                warped = -1000.0f;
            }
        }

        // The envelope holds half the log magnitude, so doubling the difference gives the log of
        // the magnitude ratio. For example, a ratio of 2 with amount 0.5 gives a gain of 1.5.
        const float gain = (std::exp ((warped - own) * 2.0f) - 1.0f) * settings.amount + 1.0f;
        spectrum[2 * bin] *= gain;
        spectrum[2 * bin + 1] *= gain;
    }

    return output;
}
} // namespace tarvex
