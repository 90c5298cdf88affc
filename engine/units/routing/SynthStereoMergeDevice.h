#pragma once

#include "datamodel/CommittedValue.h"
#include "runtime/SynthDeviceBase.h"

namespace tarvex
{
class DataModelStereoMergeDevice;

// "St Merge": the mono sum of input port 0 becomes the left channel of output port 0, that of input
// port 1 the right; "swapc" exchanges the sides from the next block on.
class SynthStereoMergeDevice final : public SynthDeviceBase
{
public:
    explicit SynthStereoMergeDevice (DataModelStereoMergeDevice& device);

    // Points the two destinations at the output channels in the order "swapc" gives.
    void update() override;
    void process() override;

    // The output cells that receive input ports 0 and 1. They start unswapped, so a unit that runs
    // before its first update still merges straight.
    float* firstChannel = &outputLeft[0];
    float* secondChannel = &outputRight[0];

private:
    const CommittedValue<bool>& swapChannels;
};
} // namespace tarvex
