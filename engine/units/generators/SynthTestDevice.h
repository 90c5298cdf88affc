#pragma once

#include "datamodel/CommittedValue.h"
#include "runtime/SynthDeviceBase.h"
#include "units/modtargets/SynthFrequencyModTarget.h"
#include "units/modtargets/SynthLinearModTarget.h"

namespace tarvex
{
class DataModelTestDevice;

// "Sine": sin(phase) x the smoothed "on" x "gain" on both channels of output port 0; the phase
// advances by 2 pi x the smoothed frequency / engine rate and keeps running while the level is 0.
class SynthTestDevice final : public SynthDeviceBase
{
public:
    explicit SynthTestDevice (DataModelTestDevice& device);

    void resetState() override;
    void process() override;

    SynthLinearGainModTarget gain;
    SynthFrequencyModTarget frequency;

private:
    float phase = 0.0f; // radians, 0 .. 2 pi
    ParameterSmoother gainSmoother; // "on" x "gain"
    ParameterSmoother frequencySmoother;
    const CommittedValue<bool>& on;
};
} // namespace tarvex
