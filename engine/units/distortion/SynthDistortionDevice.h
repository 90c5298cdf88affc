#pragma once

#include "datamodel/CommittedValue.h"
#include "runtime/SynthDeviceBase.h"
#include "units/dsp/StereoDcBlocker.h"
#include "units/modtargets/SynthDecibelGainModTarget.h"
#include "units/modtargets/SynthLinearModTarget.h"

#include <cstdint>

namespace tarvex
{
class DataModelDistortionDevice;

// "Distortion": per sample, u = x times the smoothed pre gain (times 1 + 4 |S| on the half-wave
// the smoothed symmetry S = symmetry^3 leans towards), shaped by the "disttpe" curve, times the
// smoothed post gain, optionally DC-blocked, and mixed with the dry input by the smoothed
// "on" x "drywet".
class SynthDistortionDevice final : public SynthDeviceBase
{
public:
    explicit SynthDistortionDevice (DataModelDistortionDevice& device);

    void resetState() override;
    void process() override;

    // The static curves on the driven sample u; an unknown curve gives 0.
    static float shape (int curve, float u) noexcept;

    // sin(pi c / 2) for c in -1..1 as a rational function, exact to float precision at the ends.
    static float rationalSine (float c) noexcept;

    SynthDecibelGainModTarget preGain;
    SynthDecibelGainModTarget postGain;
    SynthGenericModTarget symmetry;
    SynthGenericModTarget dryWet;

private:
    StereoDcBlocker dcBlocker;

    ParameterSmoother preGainSmoother;  // linear pre gain
    ParameterSmoother postGainSmoother; // linear post gain
    ParameterSmoother symmetrySmoother; // symmetry cubed
    ParameterSmoother wetSmoother;      // "on" x "drywet"

    const CommittedValue<bool>& on;
    const CommittedValue<std::int32_t>& curve;
    const CommittedValue<bool>& dcFilter;
};
} // namespace tarvex
