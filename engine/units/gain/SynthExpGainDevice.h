#pragma once

#include "datamodel/CommittedValue.h"
#include "runtime/SynthDeviceBase.h"
#include "units/modtargets/SynthLinearModTarget.h"

#include <cstdint>

namespace tarvex
{
class DataModelExpGainDevice;

// "Gain dB": the gain position g becomes decibels by "gaintpe" (100g - 100, 6g, 12g or 24g), the
// decibels glide at speed 0 (or jump with "smoothoff") and are applied as a linear gain, negated
// with "pinv". Off, the input passes unchanged while the glide goes on.
class SynthExpGainDevice final : public SynthDeviceBase
{
public:
    // Its process touches only its own ports, targets and state, so that units of the class may
    // run as a group.
    static constexpr bool processesInGroups = true;

    explicit SynthExpGainDevice (DataModelExpGainDevice& device);

    void update() override;
    void process() override;

    SynthExpGainModTarget gain;

    // The decibel value the glide aims at, written each sample.
    float decibelTarget = silenceDecibels;

    static constexpr float silenceDecibels = -100.0f;

private:
    ParameterSmoother smoother;

    // The factor of the last decibel value: a glide at rest keeps its value, and so its factor.
    float factorDecibels = silenceDecibels;
    float unsignedFactor = 0.0f;

    float sign = 1.0f;

    const CommittedValue<bool>& on;
    const CommittedValue<std::int32_t>& law;
    const CommittedValue<bool>& inverted;
    const CommittedValue<bool>& smoothingOff;
};
} // namespace tarvex
