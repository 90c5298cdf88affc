#pragma once

#include "datamodel/CommittedValue.h"
#include "runtime/SynthDeviceBase.h"

namespace tarvex
{
class DataModelStereoSplitDevice;

// "St Split": the left channel of input port 0 to both channels of output port 0, the right channel
// to both channels of output port 1; "swapc" exchanges them from the next block on.
class SynthStereoSplitDevice final : public SynthDeviceBase
{
public:
    explicit SynthStereoSplitDevice (DataModelStereoSplitDevice& device);

    // Points the two sources at the input channels in the order "swapc" gives.
    void update() override;
    void process() override;

    // The input cells that feed output ports 0 and 1. They start unswapped, so a unit that runs
    // before its first update still passes its channels straight.
    float* firstChannel = &inputLeft[0];
    float* secondChannel = &inputRight[0];

private:
    const CommittedValue<bool>& swapChannels;
};
} // namespace tarvex
