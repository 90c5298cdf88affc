/*
 * Sends each channel of input port 0 to both channels of its own output port. update chooses the
 * channel order, and process reads through the two pointers.
 */
#include "SynthStereoSplitDevice.h"

#include "catalogue/routing/DataModelStereoChannelDevices.h"
#include "units/DirectProcessCommand.h"

namespace tarvex
{
SynthStereoSplitDevice::SynthStereoSplitDevice (DataModelStereoSplitDevice& device)
    : SynthDeviceBase (device, device.portMeters),
      swapChannels (device.getSwapChannels().committedValue)
{
    installDirectProcessCommand (*this);
}

void SynthStereoSplitDevice::update()
{
    const bool swapped = swapChannels;
    firstChannel = swapped ? &inputRight[0] : &inputLeft[0];
    secondChannel = swapped ? &inputLeft[0] : &inputRight[0];
}

void SynthStereoSplitDevice::process()
{
    // The two pointers name both input cells, in one order or the other, so the two writes through
    // them after the copies clear all of input port 0.
    outputLeft[0] = outputRight[0] = *firstChannel;
    outputLeft[1] = outputRight[1] = *secondChannel;
    *firstChannel = 0.0f;
    *secondChannel = 0.0f;
}
} // namespace tarvex
