/*
 * Keeps two short-time transforms per channel, one for the carrier and one for the modulator, and
 * steps them together each sample. On each frame the carrier spectrum is reshaped in place, with
 * source bins scaled by the shift ratio. Adaptive mode uses an envelope that follows the
 * cepstrally smoothed modulator spectrum across frames; direct mode uses summed modulator
 * magnitudes. The carrier's bin 0 is then zeroed. The envelope persists between frames until reset
 * or clearEnvelope.
 */
#include "VocoderChannel.h"

#include <algorithm>
#include <cmath>

namespace tarvex
{
void VocoderChannel::setup (double rate, int size)
{
    sampleRate = rate;

    // A channel is made with N 0 and no transforms: make them whenever there are none.
    if (size != fftSize || carrierStft == nullptr || modulatorStft == nullptr)
    {
        carrierStft = std::make_unique<StftProcessor> (size, size / 4, 2);
        modulatorStft = std::make_unique<StftProcessor> (size, size / 4, 2);
        fftSize = size;
        halfSize = size / 2;

        // The envelope only grows, so after a smaller N it stays longer and clearEnvelope zeroes
        // all of it.
        if ((int) envelope.size() < halfSize)
            envelope.resize ((size_t) halfSize);
    }

    reset();
}

void VocoderChannel::reset() noexcept
{
    if (carrierStft != nullptr)
        carrierStft->reset();

    if (modulatorStft != nullptr)
        modulatorStft->reset();

    clearEnvelope();
}

void VocoderChannel::clearEnvelope() noexcept
{
    std::fill (envelope.begin(), envelope.end(), 0.0f);
}

float VocoderChannel::process (float carrier, float modulator, const FrameSettings& settings) noexcept
{
    if (carrierStft == nullptr)
        return 0.0f;

    bool frameReady = false, modulatorFrameReady = false;
    const float wet = carrierStft->processSample (carrier, frameReady, false);
    modulatorStft->processSample (modulator, modulatorFrameReady, true);

    if (! frameReady)
        return wet;

    // Source bin = carrier bin x ratio: a shift up reads the envelope lower down.
    const float ratio = std::exp2 (-settings.shift / 12.0f);
    float* const carrierSpectrum = carrierStft->getSpectrum (0);

    if (settings.adaptive)
    {
        followSmoothedEnvelope (settings);
        applyEnvelope (carrierSpectrum, ratio);
    }
    else
    {
        applyDirectMagnitudes (carrierSpectrum, modulatorStft->getSpectrum (0), ratio);
    }

    carrierSpectrum[0] = carrierSpectrum[1] = 0.0f;
    return wet;
}

// Cepstral smoothing of the modulator's log spectrum (in dB), then attack / release per bin on
// the linear envelope.
void VocoderChannel::followSmoothedEnvelope (const FrameSettings& settings) noexcept
{
    const int n = fftSize;
    // K = 256 and r = 0.5 give lifter 125.25 + 5 = 130.25, so whole is 130 and fraction 0.25.
    const float lifter = (float) halfSize * settings.resolution * 0.978515625f + (float) halfSize * 0.01953125f;
    const int whole = std::clamp ((int) std::floor (lifter), 0, n - 2);
    const float fraction = lifter - (float) whole;

    // attack 0 gives a coefficient of 0, so the envelope jumps to each new level; attack 1 gives 1
    // - 0.5^10 ≈ 0.999, which keeps almost all of the old gap each frame.
    const float attack = 1.0f - std::pow (1.0f - 0.5f * settings.attack, 10.0f);
    const float release = 1.0f - std::pow (1.0f - 0.5f * settings.release, 10.0f);

    const float* const modulator = modulatorStft->getSpectrum (0);
    float* const logSpectrum = modulatorStft->getScratch();
    float* const cepstrum = modulatorStft->getTransformInput();
    float* const work = modulatorStft->getFftWork();
    float* const smoothed = modulatorStft->getSpectrum (1);
    const auto& fft = modulatorStft->getSetup();

    const float toAmplitude = 2.0f / (float) n;
    for (int i = 0; i < n; ++i)
    {
        const float magnitude = std::hypot (modulator[2 * i], modulator[2 * i + 1]);
        // The small floor keeps log10 away from zero and puts silent bins at -120 dB.
        logSpectrum[2 * i] = 20.0f * std::log10 (magnitude * toAmplitude + 0.000001f);
        logSpectrum[2 * i + 1] = 0.0f;
    }

    performFft (fft, logSpectrum, cepstrum, work, FftDirection::inverse);

    // Keep quefrencies 0 .. whole + 1 (the last one partly), folded onto the positive side.
    cepstrum[0] *= 0.5f;
    cepstrum[1] *= 0.5f;
    cepstrum[2 * (whole + 1)] *= fraction;
    cepstrum[2 * (whole + 1) + 1] *= fraction;
    std::fill (cepstrum + 2 * (whole + 2), cepstrum + 2 * n, 0.0f);
    for (int i = 0; i < 2 * (halfSize + 1); ++i)
        cepstrum[i] *= 2.0f;

    performFft (fft, cepstrum, smoothed, work, FftDirection::forward);

    const float scale = 1.0f / (float) n;
    for (int i = 0; i < halfSize; ++i)
    {
        const float decibels = smoothed[2 * i] * scale;
        const float level = decibels > -100.0f ? std::pow (10.0f, decibels / 20.0f) : 0.0f;
        float& e = envelope[(size_t) i];
        e = level + (e - level) * (level > e ? attack : release);
    }
}

void VocoderChannel::applyEnvelope (float* carrier, float ratio) const noexcept
{
    for (int j = 1; j <= halfSize; ++j)
    {
        const float p = (float) j * ratio;
        const float below = std::floor (p);
        const float above = std::ceil (p);

        float gain = 0.0f;
        // Positions whose upper neighbour reaches K get gain 0, so with ratio 2 every carrier bin
        // from K / 2 up is silenced.
        if (below >= 0.0f && above < (float) halfSize)
        {
            const float low = envelope[(size_t) below];
            gain = low + (envelope[(size_t) above] - low) * (p - below);
        }

        carrier[2 * j] *= gain;
        carrier[2 * j + 1] *= gain;
    }
}

// Each carrier bin takes the summed modulator magnitudes of the bins that map onto it; carrier bins
// that map onto one modulator bin share it.
void VocoderChannel::applyDirectMagnitudes (float* carrier, const float* modulator, float ratio) const noexcept
{
    const float toAmplitude = 2.0f / (float) fftSize;
    int lastSummed = 0;

    for (int i = 0; i <= halfSize; ++i)
    {
        const float source = std::round ((float) i * ratio);
        float sum = 0.0f;

        if (source <= (float) halfSize)
        {
            const int e = (int) source;
            // Starting past the last summed bin makes each modulator bin count once while the
            // source advances. A repeated source restarts at e, so with ratio 0.5 carrier bins 1
            // and 2 both take modulator bin 1.
            for (int k = std::min (lastSummed + 1, e); k <= e; ++k)
                sum += std::hypot (modulator[2 * k], modulator[2 * k + 1]);
            lastSummed = e;
        }

        // The sum is never negative, so the clamp only caps the gain at 1.
        const float gain = std::clamp (sum * toAmplitude, -1.0f, 1.0f);
        carrier[2 * i] *= gain;
        carrier[2 * i + 1] *= gain;
    }
}
} // namespace tarvex
