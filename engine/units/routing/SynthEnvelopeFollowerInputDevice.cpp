/*
 * Forwards its input on two outputs: output 1 carries it while on, and output 0 only while on and
 * not muted. update points each output at the input slot or at zero, so process just copies
 * through those pointers.
 */
#include "SynthEnvelopeFollowerInputDevice.h"

#include "catalogue/routing/DataModelEnvelopeFollowerInputDevice.h"
#include "units/DirectProcessCommand.h"

namespace tarvex
{
SynthEnvelopeFollowerInputDevice::SynthEnvelopeFollowerInputDevice (DataModelEnvelopeFollowerInputDevice& device)
    : SynthDeviceBase (device, device.portMeters),
      on (device.getOn().committedValue),
      muteOutput (device.getMuteOutput().committedValue)
{
    installDirectProcessCommand (*this);
}

void SynthEnvelopeFollowerInputDevice::update()
{
    const bool sending = on;
    const bool passing = sending && ! muteOutput;

    tapLeft = sending ? &inputLeft[0] : &zero;
    tapRight = sending ? &inputRight[0] : &zero;
    throughLeft = passing ? &inputLeft[0] : &zero;
    throughRight = passing ? &inputRight[0] : &zero;
}

void SynthEnvelopeFollowerInputDevice::process()
{
    outputLeft[0] = *throughLeft;
    outputRight[0] = *throughRight;
    outputLeft[1] = *tapLeft;
    outputRight[1] = *tapRight;
    // The input is cleared after the copies have read it through the pointers.
    inputLeft[0] = 0.0f;
    inputRight[0] = 0.0f;
}
} // namespace tarvex
