/*
 * Passes input port 0 to output port 0 while "on" is set and silence otherwise, reading "on" on
 * every sample. Afterwards it leaves input port 0 at zero.
 */
#include "SynthStereoInDevice.h"

#include "catalogue/DataModelDeviceBase.h"
#include "units/DirectProcessCommand.h"

namespace tarvex
{
SynthStereoInDevice::SynthStereoInDevice (DataModelDeviceBase& device)
    : SynthDeviceBase (device, device.portMeters),
      on (device.getOn().committedValue)
{
    installDirectProcessCommand (*this);
}

void SynthStereoInDevice::process()
{
    outputLeft[0] = on ? inputLeft[0] : 0.0f;
    outputRight[0] = on ? inputRight[0] : 0.0f;
    inputLeft[0] = 0.0f;
    inputRight[0] = 0.0f;
}
} // namespace tarvex
