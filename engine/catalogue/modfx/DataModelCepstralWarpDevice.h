#pragma once

#include "catalogue/DataModelDeviceBase.h"
#include "datamodel/DataModelGenericModTarget.h"

namespace tarvex
{
// "Timbre": moves the spectral envelope (formants) of the signal while keeping its fine structure,
// by "amount", "warp" in one of four ways ("wpmode", committed at once) at the envelope resolution
// "res". It reports a fixed 24 ms of latency, or its transform's frame at the engine rates where that
// is longer; its "on" acts live and its runtime unit has no block update.
class DataModelCepstralWarpDevice final : public DataModelDeviceBase
{
public:
    enum WarpMode : int
    {
        formantShift = 0,
        brightness = 1,
        quirk1 = 2,
        quirk2 = 3
    };

    static constexpr double latencyMs = 24.0;

    DataModelCepstralWarpDevice (int typeId, const juce::ValueTree& source);

    double getLatencyMs() const override { return latencyMs; }
    double getLatencySamples (double sampleRate) const override;
    bool hasUpdateCommand() const override { return false; }

    std::unique_ptr<SynthUnitBase> createSynthUnit() override;

    // "Formant Shift", "Brightness", "Quirk 1", "Quirk 2".
    static juce::String warpModeToText (int mode);

    DataModelGenericModTarget& getAmount() const noexcept { return *amount; }
    DataModelGenericModTarget& getWarp() const noexcept { return *warp; }
    DataModelInt& getWarpMode() const noexcept { return *warpMode; }
    DataModelGenericModTarget& getResolution() const noexcept { return *resolution; }

protected:
    void createParameters() override;

private:
    std::unique_ptr<DataModelGenericModTarget> amount;     // "amount", 0..1
    std::unique_ptr<DataModelGenericModTarget> warp;       // "warp", -1..1
    std::unique_ptr<DataModelInt> warpMode;                // "wpmode"
    std::unique_ptr<DataModelGenericModTarget> resolution; // "res", 0..1
};
} // namespace tarvex
