/*
 * Per sample, multiplies input slot 0 by slot 1 on each side and blends back towards slot 0 alone
 * by the smoothed wet amount, then zeroes all four input slots.
 */
#include "SynthRingModDevice.h"

#include "catalogue/modfx/DataModelRingModDevice.h"
#include "units/DirectProcessCommand.h"

namespace tarvex
{
SynthRingModDevice::SynthRingModDevice (DataModelRingModDevice& device)
    : SynthDeviceBase (device, device.portMeters),
      dryWet (*this, device.getDryWet()),
      wetSmoother (0, nullptr, dryWet.value),
      on (device.getOn().committedValue)
{
    addSmoother (wetSmoother);
    installDirectProcessCommand (*this);
}

void SynthRingModDevice::process()
{
    const float w = wetSmoother.stepTowards (on ? dryWet.value : 0.0f);

    // W = 0.5 gives out = 0.5 in1 in2 + 0.5 in1.
    outputLeft[0] = inputLeft[0] * inputLeft[1] * w + (1.0f - w) * inputLeft[0];
    outputRight[0] = inputRight[0] * inputRight[1] * w + (1.0f - w) * inputRight[0];

    inputLeft[0] = inputRight[0] = 0.0f;
    inputLeft[1] = inputRight[1] = 0.0f;
}
} // namespace tarvex
