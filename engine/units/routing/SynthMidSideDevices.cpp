/*
 * Implements the three mid/side units on the shared scale k. Split turns a stereo input into mid
 * and side on two ports, Merge rebuilds left and right from them, and Codec applies the same
 * matrix within one stereo port. Each unit zeroes every input cell it owns once it has read it.
 */
#include "SynthMidSideDevices.h"

#include "catalogue/DataModelDeviceBase.h"
#include "units/DirectProcessCommand.h"

namespace tarvex
{
using MidSide::scale;

SynthMsSplitDevice::SynthMsSplitDevice (DataModelDeviceBase& device) : SynthDeviceBase (device, device.portMeters)
{
    installDirectProcessCommand (*this);
}

void SynthMsSplitDevice::process()
{
    const float mid = (inputLeft[0] + inputRight[0]) * scale;
    const float side = (inputLeft[0] - inputRight[0]) * scale;

    outputLeft[0] = outputRight[0] = mid;
    outputLeft[1] = outputRight[1] = side;
    inputLeft[0] = inputRight[0] = 0.0f;
}

SynthMsMergeDevice::SynthMsMergeDevice (DataModelDeviceBase& device) : SynthDeviceBase (device, device.portMeters)
{
    installDirectProcessCommand (*this);
}

void SynthMsMergeDevice::process()
{
    const float mid = inputLeft[0];
    const float side = inputLeft[1];

    // Example: with L = 1 and R = 0, Split gives mid = side = 0.708; merged back, left is 1.416 k
    // = 1.0024 and right is 0.
    outputLeft[0] = (mid + side) * scale;
    outputRight[0] = (mid - side) * scale;
    inputLeft[0] = inputRight[0] = 0.0f;
    // Both channels of port 1 are cleared, although only the left one is read.
    inputLeft[1] = inputRight[1] = 0.0f;
}

SynthMsCodecDevice::SynthMsCodecDevice (DataModelDeviceBase& device) : SynthDeviceBase (device, device.portMeters)
{
    installDirectProcessCommand (*this);
}

void SynthMsCodecDevice::process()
{
    const float left = inputLeft[0];
    const float right = inputRight[0];

    outputLeft[0] = (left + right) * scale;
    outputRight[0] = (left - right) * scale;
    inputLeft[0] = inputRight[0] = 0.0f;
}
} // namespace tarvex
