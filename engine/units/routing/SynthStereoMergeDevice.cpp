/*
 * Sums each input port to mono at half level and writes it to one output channel. update chooses
 * which channel each port lands in, so process only writes through two pointers.
 */
#include "SynthStereoMergeDevice.h"

#include "catalogue/routing/DataModelStereoChannelDevices.h"
#include "units/DirectProcessCommand.h"

namespace tarvex
{
SynthStereoMergeDevice::SynthStereoMergeDevice (DataModelStereoMergeDevice& device)
    : SynthDeviceBase (device, device.portMeters),
      swapChannels (device.getSwapChannels().committedValue)
{
    installDirectProcessCommand (*this);
}

void SynthStereoMergeDevice::update()
{
    const bool swapped = swapChannels;
    firstChannel = swapped ? &outputRight[0] : &outputLeft[0];
    secondChannel = swapped ? &outputLeft[0] : &outputRight[0];
}

// Example: port 0 with L = R = 1 gives (1 + 1) x 0.5 = 1 on its channel.
void SynthStereoMergeDevice::process()
{
    *firstChannel = (inputLeft[0] + inputRight[0]) * 0.5f;
    *secondChannel = (inputRight[1] + inputLeft[1]) * 0.5f;

    // Both channels of both input ports are zeroed once read.
    for (const int port : { 0, 1 })
        inputLeft[(size_t) port] = inputRight[(size_t) port] = 0.0f;
}
} // namespace tarvex
