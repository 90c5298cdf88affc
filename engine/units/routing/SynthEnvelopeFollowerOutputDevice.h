#pragma once

#include "datamodel/CommittedValue.h"
#include "runtime/SynthDeviceBase.h"
#include "units/dsp/StereoDcBlocker.h"
#include "units/modtargets/SynthLinearModTarget.h"

namespace tarvex
{
class DataModelEnvelopeFollowerOutputDevice;

// "Tap Receive": the tap's mix bus (input port 0) to output port 0, times a gain that glides at
// speed 0 towards "on" x "outgain", optionally through a 10 Hz DC blocker.
class SynthEnvelopeFollowerOutputDevice final : public SynthDeviceBase
{
public:
    // Its process touches only its own ports, targets and state, so that units of the class may
    // run as a group.
    static constexpr bool processesInGroups = true;

    explicit SynthEnvelopeFollowerOutputDevice (DataModelEnvelopeFollowerOutputDevice& device);

    void resetState() override;
    void process() override;

    SynthLinearGainModTarget outputGain;

private:
    ParameterSmoother gainSmoother;
    StereoDcBlocker dcBlocker;

    const CommittedValue<bool>& on;
    const CommittedValue<bool>& dcFilter;
};
} // namespace tarvex
