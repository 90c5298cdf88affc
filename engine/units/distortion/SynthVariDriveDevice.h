#pragma once

#include "catalogue/distortion/DataModelVariDriveDevice.h"
#include "datamodel/CommittedValue.h"
#include "runtime/SynthDeviceBase.h"
#include "units/dsp/StereoDcBlocker.h"
#include "units/modtargets/SynthLinearModTarget.h"

#include <array>

namespace tarvex
{
// "VariDrive", per channel with x the current and x1 the previous input:
//     u = -(6 p1 x1 + 10 p2 x + 3 p3 - 1),  s = 1 / (1 + E(u)),  v = drive x + 4 p4 s x1,
//     y = (1 - s) T(v) + s x1,
// with E and T rational approximations of exp and tanh. Then an optional DC filter on y, and the
// dry/wet mix by the smoothed "on" x "drywet". All parameters are smoothed and read per sample.
class SynthVariDriveDevice final : public SynthDeviceBase
{
public:
    explicit SynthVariDriveDevice (DataModelVariDriveDevice& device);

    void resetState() override;
    void process() override;

    // The [4/4] Pade approximant of e^u.
    static float padeExp (float u) noexcept;

    // The [7/6] Pade approximant of tanh v; not clamped, so it tends to v / 28 for large |v|.
    static float padeTanh (float v) noexcept;

    SynthGenericModTarget drive, evenA, evenB, oddA, oddB;
    SynthGenericModTarget dryWet;

private:
    struct Shaping
    {
        float drive, evenA, evenB, oddA, oddB;
    };

    static float shape (const Shaping& p, float x, float x1) noexcept;

    StereoDcBlocker dcBlocker;
    std::array<ParameterSmoother, DataModelVariDriveDevice::numShapingTargets> shapingSmoothers;
    ParameterSmoother wetSmoother; // "on" x "drywet"
    float previousLeft = 0.0f, previousRight = 0.0f;

    const CommittedValue<bool>& on;
    const CommittedValue<bool>& dcFilter;
};
} // namespace tarvex
