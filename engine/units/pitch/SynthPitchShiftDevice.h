#pragma once

#include "datamodel/CommittedValue.h"
#include "runtime/SynthDeviceBase.h"
#include "units/dsp/DryWetDelays.h"
#include "units/modtargets/SynthLinearModTarget.h"
#include "units/pitch/GranularPitchShifter.h"
#include "units/pitch/SpectralPitchChannel.h"

#include <cstdint>

namespace tarvex
{
class DataModelPitchShiftDevice;

// "Pitch Shift": transposes by k = 2^(st / 12) with grains (left and right) or with two spectral
// channels (mid and side). The wet path is delayed by c - N after the engine's own N (N = 1024 or
// 2048 at 44.1 and 48 kHz) and the dry path by c, c = round(0.048 R) or round(0.024 R), or N at
// the rates where that is longer, as the document reports. Both sizes of both engines are allocated at prepare, so a change of "ffts"
// or "algo" only switches and clears.
class SynthPitchShiftDevice final : public SynthDeviceBase
{
public:
    explicit SynthPitchShiftDevice (DataModelPitchShiftDevice& device);

    void prepare (double engineRate) override;
    void resetState() override;
    void update() override;
    void process() override;

    int getBlockSize() const noexcept { return blockSize; }
    int getLatencySamples() const noexcept { return delays.getDryDelay(); }

    SynthGenericModTarget pitch;
    SynthGenericModTarget dryWet;

    static constexpr float midSideScale = 0.70794624f; // -3 dB each way

private:
    void setUp (int analysisSize, int algorithm) noexcept;
    void prepareEngine() noexcept;

    ParameterSmoother wetSmoother; // "on" x "drywet"

    bool primed = false;
    double preparedRate = 0.0;
    int blockSize = 0, sizeInUse = 1, algorithmInUse = 0;

    SpectralPitchChannel mid, side;
    GranularPitchShifter grains;
    DryWetDelays delays;

    const CommittedValue<bool>& on;
    const CommittedValue<std::int32_t>& algorithm;
    const CommittedValue<std::int32_t>& analysisSize;
};
} // namespace tarvex
