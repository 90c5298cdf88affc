#pragma once

#include "catalogue/DataModelDeviceBase.h"
#include "datamodel/DataModelGenericModTarget.h"

namespace tarvex
{
// "Pitch Shift": transposes by up to an octave with grains ("Granular") or a phase vocoder on
// mid and side ("Spectral"), at a fixed latency that follows "ffts" (24 or 48 ms, or the engine's
// block at the rates where that is longer). Its "on" acts live.
class DataModelPitchShiftDevice final : public DataModelDeviceBase
{
public:
    enum Algorithm : int
    {
        granular = 0,
        spectral = 1
    };

    DataModelPitchShiftDevice (int typeId, const juce::ValueTree& source);

    double getLatencyMs() const override;
    double getLatencySamples (double sampleRate) const override;

    std::unique_ptr<SynthUnitBase> createSynthUnit() override;

    // "Granular" below 1, "Spectral" from 1 up.
    static juce::String algorithmToText (int algorithm);

    DataModelGenericModTarget& getPitch() const noexcept { return *pitch; }
    DataModelInt& getAlgorithm() const noexcept { return *algorithm; }
    DataModelInt& getAnalysisSize() const noexcept { return *analysisSize; }
    DataModelGenericModTarget& getDryWet() const noexcept { return *dryWet; }

protected:
    void createParameters() override;

private:
    std::unique_ptr<DataModelGenericModTarget> pitch;  // "st", semitones
    std::unique_ptr<DataModelInt> algorithm;           // "algo"
    std::unique_ptr<DataModelInt> analysisSize;        // "ffts"
    std::unique_ptr<DataModelGenericModTarget> dryWet; // "drywet"
};
} // namespace tarvex
