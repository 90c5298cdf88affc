#pragma once

#include "catalogue/DataModelDeviceBase.h"
#include "datamodel/DataModelDecibelGainModTarget.h"
#include "datamodel/DataModelFloat.h"
#include "datamodel/DataModelFrequencyModTarget.h"

#include <array>
#include <atomic>

namespace tarvex
{
// "Splash": a rippling surface of 64 points over the frequency axis, excited at "freq" with "gain"
// dB and shaped by "tension", "damp" and "spread", applied to the spectrum as a gain in dB. The
// spectral path costs a fixed 12 ms (or the transform's frame at the engine rates where that is
// longer), whether the device is on or off; "on" acts live.
//
// The runtime unit hands the surface to a display through surfaceHeights: it writes the copy only
// while surfaceReady is false and then sets it (release); a reader takes the copy after seeing it
// set (acquire) and clears it (release) when done. Neither is part of the document.
class DataModelSplashFilterDevice final : public DataModelDeviceBase
{
public:
    static constexpr int surfacePoints = 64;
    static constexpr double latencyMs = 12.0;

    DataModelSplashFilterDevice (int typeId, const juce::ValueTree& source);

    double getLatencyMs() const override { return latencyMs; }
    double getLatencySamples (double sampleRate) const override;

    std::unique_ptr<SynthUnitBase> createSynthUnit() override;

    // Audio thread: copies the heights unless the display still holds the previous copy.
    void offerSurface (const float* heights) noexcept;

    // Display side: the latest copy, if one is waiting; frees the slot for the next one.
    bool takeSurface (std::array<float, surfacePoints>& heights) noexcept;

    DataModelFrequencyModTarget& getFrequency() const noexcept { return *frequency; }
    DataModelDecibelGainModTarget& getGain() const noexcept { return *gain; }
    DataModelFloat& getTension() const noexcept { return *tension; }
    DataModelFloat& getDamping() const noexcept { return *damping; }
    DataModelFloat& getSpread() const noexcept { return *spread; }

    std::atomic<bool> surfaceReady { false };
    std::array<float, surfacePoints> surfaceHeights {};

protected:
    void createParameters() override;

private:
    std::unique_ptr<DataModelFrequencyModTarget> frequency; // "freq", 523.25 Hz
    std::unique_ptr<DataModelDecibelGainModTarget> gain;    // "gain", -36..36 dB
    std::unique_ptr<DataModelFloat> tension;                // "tension"
    std::unique_ptr<DataModelFloat> damping;                // "damp"
    std::unique_ptr<DataModelFloat> spread;                 // "spread"
};
} // namespace tarvex
