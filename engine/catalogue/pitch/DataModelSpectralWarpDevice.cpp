/*
 * Declares the Warp device's curve and amount, reports its latency in samples, and makes the
 * runtime unit, which reads both back through the getters.
 */
#include "DataModelSpectralWarpDevice.h"

#include "units/dsp/TransformLatency.h"
#include "units/pitch/SynthSpectralWarpDevice.h"

namespace tarvex
{
DataModelSpectralWarpDevice::DataModelSpectralWarpDevice (int typeId, const juce::ValueTree& source)
    : DataModelDeviceBase (typeId, source)
{
}

void DataModelSpectralWarpDevice::createParameters()
{
    curve = addParameter (std::make_unique<DataModelUserCurve> ("spmcurve", 2, 2, 16));
    amount = addModTarget (std::make_unique<DataModelGenericModTarget> ("amount", 1.0f, 0.0f, 1.0f, 0.001f), "Amount");

    makeOnSwitchLive();
}

double DataModelSpectralWarpDevice::getLatencySamples (double sampleRate) const
{
    // The frame size comes from the runtime unit's own fftSizeFor, so model and unit agree on the
    // transform for this rate; 24 ms alone would be 1152 samples at 48 kHz.
    return TransformLatency::reported (latencyMs, sampleRate, SynthSpectralWarpDevice::fftSizeFor (sampleRate));
}

std::unique_ptr<SynthUnitBase> DataModelSpectralWarpDevice::createSynthUnit()
{
    return std::make_unique<SynthSpectralWarpDevice> (*this);
}
} // namespace tarvex
