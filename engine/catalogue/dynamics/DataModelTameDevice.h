#pragma once

#include "catalogue/DataModelDeviceBase.h"
#include "datamodel/DataModelFloat.h"
#include "datamodel/DataModelGenericModTarget.h"
#include "datamodel/DataModelUiFeedbackMagnitudeSpectrum.h"

namespace tarvex
{
// "Tame": finds narrow peaks that stand above the smooth envelope of each channel's spectrum and
// attenuates (or emphasises) them in a short-time transform. Its latency is a fixed 24 ms, or the
// transform's own frame at the engine rates where that is longer; its "on" acts live: the runtime
// unit crossfades to the dry input, delayed by the same amount.
class DataModelTameDevice : public DataModelDeviceBase
{
public:
    static constexpr double latencyMs = 24.0;
    static constexpr int displayChannels = 4; // left and right magnitudes, left and right factors
    static constexpr int displayBins = 2048;

    DataModelTameDevice (int typeId, const juce::ValueTree& source);

    double getLatencyMs() const override { return latencyMs; }
    double getLatencySamples (double sampleRate) const override;

    std::unique_ptr<SynthUnitBase> createSynthUnit() override;

    DataModelGenericModTarget& getReduction() const noexcept { return *reduction; }
    DataModelGenericModTarget& getThreshold() const noexcept { return *threshold; }
    DataModelGenericModTarget& getSpeed() const noexcept { return *speed; }
    DataModelFloat& getStartFrequency() const noexcept { return *startFrequency; }
    DataModelFloat& getResolution() const noexcept { return *resolution; }
    DataModelFloat& getFrequencySmoothing() const noexcept { return *frequencySmoothing; }
    DataModelBool& getInvert() const noexcept { return *invert; }

    // The display's spectra; not part of the document, so never saved or restored.
    DataModelUiFeedbackMagnitudeSpectrum& getSpectrum() const noexcept { return *spectrum; }

protected:
    void createParameters() override;

private:
    std::unique_ptr<DataModelGenericModTarget> reduction;  // "reduce", -2..2
    std::unique_ptr<DataModelGenericModTarget> threshold;  // "thresh", dB above the envelope
    std::unique_ptr<DataModelGenericModTarget> speed;      // "tsmooth"
    std::unique_ptr<DataModelFloat> startFrequency;        // "sfreq", Hz
    std::unique_ptr<DataModelFloat> resolution;            // "res"
    std::unique_ptr<DataModelFloat> frequencySmoothing;    // "smooth"
    std::unique_ptr<DataModelBool> invert;                 // "invert"
    std::unique_ptr<DataModelUiFeedbackMagnitudeSpectrum> spectrum; // "uimag"
};

// "Tame SC": the same, detecting on the second input and applying the gains to the first.
class DataModelTameSCDevice final : public DataModelTameDevice
{
public:
    using DataModelTameDevice::DataModelTameDevice;
};
} // namespace tarvex
