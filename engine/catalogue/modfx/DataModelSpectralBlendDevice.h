#pragma once

#include "catalogue/DataModelDeviceBase.h"
#include "datamodel/DataModelDecibelGainModTarget.h"
#include "datamodel/DataModelGenericModTarget.h"

namespace tarvex
{
// "Vocoder": imposes the spectral envelope of input 2 (the modulator) on input 1 (the carrier),
// taken either smoothed and followed with attack and release ("Adaptive") or bin by bin ("Direct"),
// moved by "shift" semitones, boosted by "outgain" and mixed with the modulator. It reports a fixed
// 12 ms of latency, or its transform's frame at the engine rates where that is longer; its "on"
// acts live.
class DataModelSpectralBlendDevice final : public DataModelDeviceBase
{
public:
    enum Mode : int
    {
        adaptive = 0,
        direct = 1
    };

    static constexpr double latencyMs = 12.0;

    DataModelSpectralBlendDevice (int typeId, const juce::ValueTree& source);

    double getLatencyMs() const override { return latencyMs; }
    double getLatencySamples (double sampleRate) const override;

    std::unique_ptr<SynthUnitBase> createSynthUnit() override;

    // "Adaptive", "Direct".
    static juce::String modeToText (int mode);

    DataModelInt& getMode() const noexcept { return *mode; }
    DataModelGenericModTarget& getResolution() const noexcept { return *resolution; }
    DataModelGenericModTarget& getAttack() const noexcept { return *attack; }
    DataModelGenericModTarget& getRelease() const noexcept { return *release; }
    DataModelGenericModTarget& getShift() const noexcept { return *shift; }
    DataModelDecibelGainModTarget& getBoost() const noexcept { return *boost; }
    DataModelGenericModTarget& getDryWet() const noexcept { return *dryWet; }

protected:
    void createParameters() override;

private:
    std::unique_ptr<DataModelInt> mode;                     // "tpe"
    std::unique_ptr<DataModelGenericModTarget> resolution;  // "reso", 0..1
    std::unique_ptr<DataModelGenericModTarget> attack;      // "atk", 0..1
    std::unique_ptr<DataModelGenericModTarget> release;     // "rls", 0..1
    std::unique_ptr<DataModelGenericModTarget> shift;       // "shift", -24..24 semitones
    std::unique_ptr<DataModelDecibelGainModTarget> boost;   // "outgain", 0..48 dB
    std::unique_ptr<DataModelGenericModTarget> dryWet;      // "drywet"
};
} // namespace tarvex
