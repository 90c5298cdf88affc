#pragma once

#include "datamodel/CommittedValue.h"
#include "runtime/SynthDeviceBase.h"
#include "units/modtargets/SynthLinearModTarget.h"

namespace tarvex
{
class DataModelRingModDevice;

// "Ring Mod": out = in1 x in2 x W + (1 - W) x in1 per channel, W the smoothed wet amount, which
// glides to 0 while "on" is off.
class SynthRingModDevice final : public SynthDeviceBase
{
public:
    explicit SynthRingModDevice (DataModelRingModDevice& device);

    void process() override;

    SynthGenericModTarget dryWet;

private:
    ParameterSmoother wetSmoother;
    const CommittedValue<bool>& on;
};
} // namespace tarvex
