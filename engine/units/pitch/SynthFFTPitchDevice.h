#pragma once

#include "datamodel/CommittedValue.h"
#include "runtime/SynthDeviceBase.h"
#include "units/dsp/PhaseVocoderPitchShifter.h"
#include "units/modtargets/SynthLinearModTarget.h"

#include <cstdint>

namespace tarvex
{
class DataModelFFTPitchDevice;

// "FFT Shift": two phase-vocoder shifters (left and right, or mid and side) transpose by
// 2^(st / 12); frames of 1024 with overlap 4 at "Low", 2048 with overlap 8 at "High". The wet
// signal comes N samples late, uncompensated.
class SynthFFTPitchDevice final : public SynthDeviceBase
{
public:
    explicit SynthFFTPitchDevice (DataModelFFTPitchDevice& device);

    void resetState() override;
    void update() override;
    void process() override;

    SynthGenericModTarget pitch;
    SynthGenericModTarget dryWet;

    static constexpr float midSideScale = 0.70794624f; // -3 dB each way

private:
    void prepareShifters() noexcept;

    double preparedRate = 0.0;
    int preparedQuality = 0;

    ParameterSmoother wetSmoother; // "on" x "drywet"
    PhaseVocoderPitchShifter shifters[2];

    const CommittedValue<bool>& on;
    const CommittedValue<std::int32_t>& quality;
    const CommittedValue<bool>& midSide;
};
} // namespace tarvex
