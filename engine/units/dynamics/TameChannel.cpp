/*
 * One channel of the spectral tamer. Per frame, the detection spectrum's log magnitude becomes a
 * real cepstrum, liftered twice into a fine and a coarse envelope; where the fine one stands above
 * the coarse one by at least the threshold, a dB gain is set, smoothed over frames and across
 * frequency, and applied as linear factors to the main spectrum. configure must come before update
 * and process.
 */
#include "TameChannel.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace tarvex
{
namespace
{
    float magnitude (const float* bins, int i) noexcept
    {
        return std::sqrt (bins[2 * i] * bins[2 * i] + bins[2 * i + 1] * bins[2 * i + 1]);
    }
} // namespace

void TameChannel::configure (double rate, int size, bool sideChain)
{
    sampleRate = rate;

    // Same size already built: keep the transforms and only clear their state.
    if (size == fftSize && stft != nullptr)
    {
        reset();
        return;
    }

    // With a side chain, stft analyses the side chain and audioStft carries the main audio;
    // otherwise stft does both. Spectra 1 and 2 of stft later hold the fine and coarse envelopes.
    stft = std::make_unique<StftProcessor> (size, size / 4, 3);
    audioStft = sideChain ? std::make_unique<StftProcessor> (size, size / 4, 1) : nullptr;
    fftSize = size;
    halfSize = size / 2;
    invHalf = 1.0f / (float) halfSize;

    // The arrays only grow, so a later return to a smaller N reuses them.
    if ((size_t) halfSize > gainDb.size())
    {
        gainDb.assign ((size_t) halfSize, 0.0f);
        gainCurve.assign ((size_t) halfSize, 0.0f);
        magnitudes.assign ((size_t) halfSize, 0.0f);
    }

    reset();
}

void TameChannel::reset() noexcept
{
    // A plain channel has no second transform: reset only the ones there are.
    for (auto* transform : { stft.get(), audioStft.get() })
        if (transform != nullptr)
            transform->reset();

    std::fill (gainDb.begin(), gainDb.end(), 0.0f);
    std::fill (magnitudes.begin(), magnitudes.end(), 0.0f);
    firstFrame = true;
}

void TameChannel::update (float resolution, float smoothing, float startFrequency, bool shouldInvert) noexcept
{
    // Before configure there are no bins to map.
    if (fftSize == 0)
        return;

    // E.g. halfSize 512, resolution 1: 512 x 0.0390625 = 20, so the coarse lifter keeps 20
    // quefrencies and the fine one 160.
    const int q = juce::roundToInt ((float) halfSize * (resolution * 0.03515625f + 2.0f * 0.001953125f));
    coarseLifter = q;
    fineLifter = 8 * q;

    binWidth = (float) (sampleRate / fftSize);
    // E.g. 48 kHz, N = 1024: 46.875 Hz bins; a start of 1000 Hz gives startBin 22 and fullBin
    // ceil(24.53) = 25, a ramp of 3 bins.
    startBin = (int) std::ceil (startFrequency / binWidth);
    fullBin = (int) std::ceil ((startFrequency + 150.0f) / binWidth);
    rampBins = fullBin - startBin;
    // Smoothing 0 gives 1, no smoothing across bins; more smoothing or wider bins give a smaller
    // coefficient.
    freqSmoothing = std::exp (-0.04f * smoothing * binWidth);
    invert = shouldInvert;
}

float TameChannel::process (float main, float sideChain, bool& frameReady) noexcept
{
    if (audioStft == nullptr)
        return stft->processSample (main, frameReady, false);

    bool detectionReady = false;
    stft->processSample (sideChain, detectionReady, true);
    const float wet = audioStft->processSample (main, frameReady, false);
    jassert (detectionReady == frameReady); // both count the same hops
    return wet;
}

float TameChannel::gainLaw (float reduction) noexcept
{
    // Positive reduction gives a negative slope (0.5 gives -0.25), negative a positive one (-1
    // gives 0.5), so the sign picks cut or boost.
    return reduction >= 0.0f ? -reduction * reduction : 0.5f * reduction * reduction;
}

float TameChannel::targetGainDb (float excess, float k, float threshold) noexcept
{
    // E.g. excess 6 dB, k = -0.25: -1.5 dB; the 12 dB cap only bounds boosts.
    return excess >= threshold ? std::min (excess * k, 12.0f) : 0.0f;
}

void TameChannel::processFrame (float speed, float reduction, float threshold) noexcept
{
    float* const main = (audioStft != nullptr ? audioStft : stft)->getSpectrum (0);

    computeEnvelopes (stft->getSpectrum (0), main);

    // The first frame after a reset jumps to its targets; later ones move by speed cubed, e.g. 0.5
    // gives 0.125.
    const float a = firstFrame ? 1.0f : speed * speed * speed;
    firstFrame = false;

    updateGains (a, gainLaw (reduction), threshold);
    smoothAcrossFrequency();
    applyFactors (main, reduction);
}

void TameChannel::computeEnvelopes (const float* detection, const float* main) noexcept
{
    const auto& setup = stft->getSetup();
    float* const logSpectrum = stft->getTransformInput();
    float* const cepstrum = stft->getScratch();
    float* const work = stft->getFftWork();

    for (int i = 0; i < fftSize; ++i)
    {
        const float m = magnitude (detection, i) * invHalf;
        // The 0.00001 floor keeps silence at -100 dB rather than the logarithm of 0.
        logSpectrum[2 * i] = 20.0f * std::log10 (m + 0.00001f);
        logSpectrum[2 * i + 1] = 0.0f;

        if (i < halfSize)
            magnitudes[(size_t) i] = m;
    }

    // The display always shows the main input.
    if (main != detection)
        for (int i = 0; i < halfSize; ++i)
            magnitudes[(size_t) i] = magnitude (main, i) * invHalf;

    // Real cepstrum, doubled for the positive quefrencies so that keeping only those (and c0)
    // gives the symmetric lifter's envelope in the real parts.
    performFft (setup, logSpectrum, cepstrum, work, FftDirection::inverse);
    for (int i = 0; i < 2 * fftSize; ++i)
        cepstrum[i] *= invHalf;

    // c0 has no mirror image, so its doubling is undone.
    cepstrum[0] *= 0.5f;
    cepstrum[1] *= 0.5f;

    const auto zeroFrom = [&] (int first, int last)
    {
        // Clamped, so an empty or out-of-range span writes nothing.
        first = std::max (first, 0);
        last = std::min (last, fftSize - 1);
        if (first <= last)
            std::fill (cepstrum + 2 * first, cepstrum + 2 * (last + 1), 0.0f);
    };

    zeroFrom (fineLifter + 1, fftSize - 1);
    performFft (setup, cepstrum, stft->getSpectrum (1), work, FftDirection::forward);

    // Builds on the previous cut, which already cleared everything above fineLifter, so only
    // 0..coarseLifter remains.
    zeroFrom (coarseLifter + 1, fineLifter);
    performFft (setup, cepstrum, stft->getSpectrum (2), work, FftDirection::forward);
}

void TameChannel::updateGains (float a, float k, float threshold) noexcept
{
    const float* const fine = stft->getSpectrum (1);
    const float* const coarse = stft->getSpectrum (2);

    // Bin 0 is skipped; from startBin to fullBin the envelope blends from coarse to fine, e.g. bin
    // 23 of a 22..25 ramp lies a third of the way.
    for (int j = 1; j < halfSize; ++j)
    {
        const float e1 = fine[2 * j];
        const float e2 = coarse[2 * j];

        float d = e1;
        // Here d equals the coarse envelope, so the excess is 0 and the target 0 dB.
        if (j < startBin)
            d = e2;
        else if (j < fullBin)
            d = e2 + (float) (j - startBin) / (float) rampBins * (e1 - e2);

        const float g = targetGainDb (d - e2, k, threshold);
        auto& gain = gainDb[(size_t) j];
        gain += (g - gain) * a;
    }
}

void TameChannel::smoothAcrossFrequency() noexcept
{
    // A forward then a backward one-pole pass over the bins, so the smoothing leaves no overall
    // shift towards higher bins.
    const float b = freqSmoothing;
    float y = gainDb[1];
    gainCurve[1] = y;

    for (int j = 2; j < halfSize; ++j)
    {
        y += (gainDb[(size_t) j] - y) * b;
        gainCurve[(size_t) j] = y;
    }

    // Starts from the forward pass's last value, so the top bin keeps it.
    for (int j = halfSize - 2; j >= 1; --j)
    {
        y += (gainCurve[(size_t) j] - y) * b;
        gainCurve[(size_t) j] = y;
    }
}

void TameChannel::applyFactors (float* main, float reduction) noexcept
{
    for (int j = 1; j < halfSize; ++j)
    {
        const float v = gainCurve[(size_t) j];
        const float g = v > -100.0f ? std::pow (10.0f, v / 20.0f) : 0.0f;
        // Inverted, the output is what the gain takes away (1 - g) when cutting, or what it adds
        // (g - 1) when boosting.
        const float f = ! invert ? g : (reduction > 0.0f ? 1.0f - g : g - 1.0f);

        // From here until the next frame gainCurve holds linear factors, not dB.
        gainCurve[(size_t) j] = f;
        main[2 * j] *= f;
        main[2 * j + 1] *= f;
    }
}
} // namespace tarvex
