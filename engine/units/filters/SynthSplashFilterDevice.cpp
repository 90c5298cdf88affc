/*
 * Each sample steps a spectral surface on a fixed period, passes each channel through its own
 * STFT, delays the dry and wet signals to a common latency, and crossfades them by the smoothed
 * "on" mix. When a frame completes, applySurfaceGains scales that frame's bins by gains read from
 * the surface. prepare must run before process, because the STFTs are only created there.
 */
#include "SynthSplashFilterDevice.h"

#include "catalogue/filters/DataModelSplashFilterDevice.h"

#include <cmath>

namespace tarvex
{
SynthSplashFilterDevice::SynthSplashFilterDevice (DataModelSplashFilterDevice& device)
    : SynthDeviceBase (device, device.portMeters),
      frequency (*this, device.getFrequency()),
      gain (*this, device.getGain()),
      document (device),
      wetMixTarget (device.getOn().committedValue ? 1.0f : 0.0f),
      wetMix (0, &wetMixTarget, wetMixTarget),
      on (device.getOn().committedValue),
      tension (device.getTension().committedValue),
      damping (device.getDamping().committedValue),
      spread (device.getSpread().committedValue)
{
    addSmoother (wetMix);
}

SynthSplashFilterDevice::~SynthSplashFilterDevice() = default;

int SynthSplashFilterDevice::latencySamplesFor (double engineRate) noexcept
{
    return TransformLatency::realised (DataModelSplashFilterDevice::latencyMs, engineRate, fftSizeFor (engineRate));
}

void SynthSplashFilterDevice::prepare (double engineRate)
{
    const int size = fftSizeFor (engineRate);

    // The STFTs and the bin scratch are rebuilt only when the size changes, so a new rate that
    // gives the same power of two keeps them; resetState below clears them either way.
    if (size != fftSize)
    {
        leftStft = std::make_unique<StftProcessor> (size, size / 4, 2);
        rightStft = std::make_unique<StftProcessor> (size, size / 4, 2);
        binGains.resize ((size_t) size / 2);
        fftSize = size;
    }

    // The surface period in samples, fractional: at 48 kHz, 48000 x 0.002 = 96.
    stepPeriod = (float) (engineRate * stepSeconds);
    binWidth = (float) (engineRate / size);

    delays.setLatency (fftSize, latencySamplesFor (engineRate));

    resetState();
}

void SynthSplashFilterDevice::resetState()
{
    if (leftStft != nullptr)
    {
        leftStft->reset();
        rightStft->reset();
    }

    surface.reset();
    delays.clear();
    // Starting the counter at the period makes the first sample step the surface.
    stepCounter = stepPeriod; // the first sample steps the surface
}

void SynthSplashFilterDevice::update()
{
    wetMixTarget = on ? 1.0f : 0.0f;
}

void SynthSplashFilterDevice::stepSurface() noexcept
{
    surface.step ({ SplashSurface::pointForFrequency (frequency.value), gain.value, tension, damping, spread });
    document.offerSurface (surface.height.data());
}

float SynthSplashFilterDevice::gainAt (const SplashSurface::Points& heights, float hz) noexcept
{
    if (hz <= 0.0f)
        return 1.0f;

    // Maps log10(hz) onto surface indices, with 10 Hz at 0 and logRange decades spanning the last
    // index. Below 10 Hz, p is negative and heightAt returns 0 there, so those bins lean towards
    // unity.
    const float p = (float) (SplashSurface::count - 1) * (std::log10 (hz) - 1.0f) / SplashSurface::logRange;
    const float lo = std::floor (p);

    // Bins at or past the last point keep unity gain.
    if (! (lo < (float) SplashSurface::count))
        return 1.0f;

    const auto heightAt = [&heights] (float j)
    { return j >= 0.0f && j < (float) SplashSurface::count ? heights[(size_t) j] : 0.0f; };

    const float low = heightAt (lo);
    const float h = low + (heightAt (std::ceil (p)) - low) * (p - lo);
    // Heights at or below -100 dB mute the bin outright instead of computing a tiny power.
    return h > -100.0f ? std::pow (10.0f, h / 20.0f) : 0.0f;
}

void SynthSplashFilterDevice::applySurfaceGains() noexcept
{
    for (size_t i = 0; i < binGains.size(); ++i)
        binGains[i] = gainAt (surface.height, (float) i * binWidth);

    for (auto* stft : { leftStft.get(), rightStft.get() })
    {
        // The spectrum holds bins as interleaved pairs; both parts are scaled by the same real
        // gain, so only the magnitude changes.
        float* const spectrum = stft->getSpectrum (0);

        for (size_t i = 0; i < binGains.size(); ++i)
        {
            spectrum[2 * i] *= binGains[i];
            spectrum[2 * i + 1] *= binGains[i];
        }
    }
}

void SynthSplashFilterDevice::process()
{
    const float w = wetMix.step();

    // Subtracting the period instead of zeroing keeps the fractional remainder, so the steps
    // average exactly one per period.
    if (stepCounter >= stepPeriod)
    {
        stepSurface();
        stepCounter -= stepPeriod;
    }

    stepCounter += 1.0f;

    bool frameReady = false, rightFrameReady = false;
    float wetLeft = leftStft->processSample (inputLeft[0], frameReady, false);
    float wetRight = rightStft->processSample (inputRight[0], rightFrameReady, false);

    float dryLeft = inputLeft[0], dryRight = inputRight[0];
    delays.process (dryLeft, dryRight, wetLeft, wetRight);

    outputLeft[0] = dryLeft + (wetLeft - dryLeft) * w;
    outputRight[0] = dryRight + (wetRight - dryRight) * w;

    // The gains change the frame that has just completed, so they reach the output on later
    // samples. The left flag times both channels because both STFTs share size and hop and are
    // reset together.
    if (frameReady)
        applySurfaceGains();

    inputLeft[0] = 0.0f;
    inputRight[0] = 0.0f;
}
} // namespace tarvex
