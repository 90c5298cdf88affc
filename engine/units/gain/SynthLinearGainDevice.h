#pragma once

#include "datamodel/CommittedValue.h"
#include "runtime/SynthDeviceBase.h"
#include "units/modtargets/SynthLinearModTarget.h"

#include <cstdint>

namespace tarvex
{
class DataModelLinearGainDevice;

// "Gain Lin": multiplies its input by m(g), g the smoothed "gain" and m one of the laws g, 1 + g,
// 1 + 3g, 1 + 15g ("gaintpe"), negated with "pinv". Law, inversion and bypass are chosen once per
// block by selecting one of eight specialised per-sample routines (or a plain copy while off), so a
// sample costs one smoother step and two multiplications. Its per-sample command calls process
// directly.
class SynthLinearGainDevice final : public SynthDeviceBase
{
public:
    // Its process touches only its own ports, targets and state, so that units of the class may
    // run as a group.
    static constexpr bool processesInGroups = true;

    explicit SynthLinearGainDevice (DataModelLinearGainDevice& device);

    // Per block: the smoothing and the per-sample routine from "smoothoff", "on", "gaintpe", "pinv".
    void update() override;

    // Per sample: the selected routine, then input port 0 cleared.
    void process() override;

    SynthLinearGainModTarget gain;

private:
    using SampleFunction = void (*) (SynthLinearGainDevice&) noexcept;

    template <int law, bool inverted>
    static void applyGain (SynthLinearGainDevice&) noexcept;
    static void copyInput (SynthLinearGainDevice&) noexcept;

    static const SampleFunction gainFunctions[4][2];

    ParameterSmoother smoother;

    // Law 0, not inverted, until the first update: a unit run before it still multiplies by g.
    SampleFunction selected;

    const CommittedValue<bool>& on;
    const CommittedValue<std::int32_t>& law;
    const CommittedValue<bool>& inverted;
    const CommittedValue<bool>& smoothingOff;
};
} // namespace tarvex
