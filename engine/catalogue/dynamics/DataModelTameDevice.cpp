/*
 * Registers Tame's mod targets and plain parameters, makes the on switch live, then creates the
 * display spectrum outside the document. Its latency in samples comes from the fixed milliseconds
 * and the transform size the runtime unit picks for the rate.
 */
#include "DataModelTameDevice.h"

#include "units/dsp/TransformLatency.h"
#include "units/dynamics/SynthTameDevice.h"

namespace tarvex
{
DataModelTameDevice::DataModelTameDevice (int typeId, const juce::ValueTree& source)
    : DataModelDeviceBase (typeId, source)
{
}

double DataModelTameDevice::getLatencySamples (double sampleRate) const
{
    // Combines the fixed latencyMs with the FFT size SynthTameDevice chooses for this rate, so the
    // reported value follows the rate.
    return TransformLatency::reported (latencyMs, sampleRate, SynthTameDevice::fftSizeFor (sampleRate));
}

void DataModelTameDevice::createParameters()
{
    // Reduction spans -2..2 with default 1; threshold is 0..36, default 12.
    reduction = addModTarget (std::make_unique<DataModelGenericModTarget> ("reduce", 1.0f, -2.0f, 2.0f, 0.01f), "Reduction");
    threshold = addModTarget (std::make_unique<DataModelGenericModTarget> ("thresh", 12.0f, 0.0f, 36.0f, 0.001f), "Threshold");
    speed = addModTarget (std::make_unique<DataModelGenericModTarget> ("tsmooth", 0.5f, 0.0f, 1.0f, 0.01f), "Speed");
    // Start frequency steps by 50 Hz from 50 to 16000 Hz, default 150.
    startFrequency = addParameter (std::make_unique<DataModelFloat> ("sfreq", 150.0f, 50.0f, 16000.0f, 50.0f));
    resolution = addParameter (std::make_unique<DataModelFloat> ("res", 0.8f, 0.0f, 1.0f, 0.001f));
    frequencySmoothing = addParameter (std::make_unique<DataModelFloat> ("smooth", 0.1f, 0.0f, 1.0f, 0.001f));
    invert = addParameter (std::make_unique<DataModelBool> ("invert", false));

    makeOnSwitchLive();

    // Made directly rather than through addParameter, so it stays out of the document; it holds 4
    // channels of 2048 bins.
    spectrum = std::make_unique<DataModelUiFeedbackMagnitudeSpectrum> ("uimag", displayChannels, displayBins);
}

std::unique_ptr<SynthUnitBase> DataModelTameDevice::createSynthUnit()
{
    return std::make_unique<SynthTameDevice> (*this);
}
} // namespace tarvex
