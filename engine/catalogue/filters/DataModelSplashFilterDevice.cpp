/*
 * Builds the Splash filter's parameters, reports its fixed spectral latency and runs a one-slot
 * handoff of the surface heights. The audio thread offers heights and the display takes them, with
 * surfaceReady deciding which side may touch surfaceHeights.
 */
#include "DataModelSplashFilterDevice.h"

#include "units/dsp/TransformLatency.h"
#include "units/filters/SynthSplashFilterDevice.h"

#include <algorithm>

namespace tarvex
{
DataModelSplashFilterDevice::DataModelSplashFilterDevice (int typeId, const juce::ValueTree& source)
    : DataModelDeviceBase (typeId, source)
{
}

void DataModelSplashFilterDevice::createParameters()
{
    frequency = addModTarget (std::make_unique<DataModelFrequencyModTarget> ("freq", 523.25f, 20.0f, 16000.0f), "Frequency");
    gain = addModTarget (std::make_unique<DataModelDecibelGainModTarget> ("gain", 0.0f, -36.0f, 36.0f), "Gain");
    tension = addParameter (std::make_unique<DataModelFloat> ("tension", 0.05f, 0.0f, 1.0f, 0.001f));
    damping = addParameter (std::make_unique<DataModelFloat> ("damp", 0.5f, 0.0f, 1.0f, 0.001f));
    spread = addParameter (std::make_unique<DataModelFloat> ("spread", 0.01f, 0.0f, 1.0f, 0.01f));

    makeOnSwitchLive();
}

// Reports latency from latencyMs, the sample rate and the transform size the runtime unit picks
// for that rate. For example, 12 ms at 48000 Hz is 576 samples.
double DataModelSplashFilterDevice::getLatencySamples (double sampleRate) const
{
    return TransformLatency::reported (latencyMs, sampleRate, SynthSplashFilterDevice::fftSizeFor (sampleRate));
}

std::unique_ptr<SynthUnitBase> DataModelSplashFilterDevice::createSynthUnit()
{
    return std::make_unique<SynthSplashFilterDevice> (*this);
}

void DataModelSplashFilterDevice::offerSurface (const float* heights) noexcept
{
    // If the slot is still full, these heights are dropped, so a copy the reader may be taking is
    // never overwritten.
    if (surfaceReady.load (std::memory_order_acquire))
        return;

    // Reads surfacePoints (64) floats, so heights must point at least at that many.
    std::copy (heights, heights + surfacePoints, surfaceHeights.begin());
    surfaceReady.store (true, std::memory_order_release);
}

bool DataModelSplashFilterDevice::takeSurface (std::array<float, surfacePoints>& heights) noexcept
{
    if (! surfaceReady.load (std::memory_order_acquire))
        return false;

    // The copy is finished before the flag is cleared, so the writer cannot start refilling
    // mid-copy.
    heights = surfaceHeights;
    surfaceReady.store (false, std::memory_order_release);
    return true;
}
} // namespace tarvex
