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
// with E the [4/4] Pade approximant of exp and T the rational tanh pade::tanh. Then an optional DC
// filter on y, and the dry/wet mix by the smoothed "on" x "drywet". All parameters are smoothed
// and read per sample.
class SynthVariDriveDevice final : public SynthDeviceBase
{
public:
    explicit SynthVariDriveDevice (DataModelVariDriveDevice& device);

    void resetState() override;
    void process() override;

    // The [4/4] Pade approximant of e^u, summed from its even and odd parts: the same function as
    // pade::exp, but not the same rounding, so the device keeps its own.
    static float padeExp (float u) noexcept;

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
