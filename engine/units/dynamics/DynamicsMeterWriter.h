#pragma once

#include "catalogue/dynamics/DynamicsMeterBlock.h"

#include <algorithm>
#include <cmath>

namespace tarvex
{
// The runtime side of a compressor's or gate's meter block: in the displayed voice, one whole
// block is collected after each request and reported ready at the next block's update.
class DynamicsMeterWriter
{
public:
    explicit DynamicsMeterWriter (DynamicsMeterBlock& meterBlock) noexcept : block (meterBlock) {}

    // Per block. Instances of other voices neither collect nor touch the block.
    void update (bool displayed) noexcept
    {
        if (! displayed)
        {
            collecting = false;
            return;
        }

        if (collecting)
            block.metersUpdated = true;

        collecting = block.meterRequest;
        block.meterRequest = false;
    }

    // Per sample, with the smoothed threshold, the linear gain and the mono input and output.
    void record (float thresholdDb, float gain, float input, float output) noexcept
    {
        if (! collecting)
            return;

        block.meterThresholdDb = thresholdDb;
        block.meterMinGain = std::min (block.meterMinGain.get(), gain);
        block.meterInputPeak = std::max (block.meterInputPeak.get(), std::abs (input));
        block.meterOutputPeak = std::max (block.meterOutputPeak.get(), std::abs (output));
    }

    bool isCollecting() const noexcept { return collecting; }

private:
    DynamicsMeterBlock& block;
    bool collecting = false;
};
} // namespace tarvex
