/*
 * Each sample steps the two crossover smoothers. It then hands the crossovers to the base's
 * linear-phase path or runs a two-splitter minimum-phase cascade into outputs 0 to 2, and finally
 * clears the input.
 */
#include "SynthTripleBandSplitDevice.h"

#include "catalogue/filters/DataModelTripleBandSplitDevice.h"
#include "units/DirectProcessCommand.h"

#include <algorithm>

namespace tarvex
{
SynthTripleBandSplitDevice::SynthTripleBandSplitDevice (DataModelTripleBandSplitDevice& device)
    : SynthBandSplitDeviceBase (device, 3, 2),
      lowCrossover (*this, device.getLowCrossover()),
      highCrossover (*this, device.getHighCrossover()),
      lowSmoother (0, &lowCrossover.value, lowCrossover.value),
      highSmoother (0, &highCrossover.value, highCrossover.value)
{
    addSmoother (lowSmoother);
    addSmoother (highSmoother);
    installDirectProcessCommand (*this);
}

void SynthTripleBandSplitDevice::process()
{
    const float low = lowSmoother.step();
    const float high = highSmoother.step();

    if (linearPhase)
    {
        // Raising the high crossover to the low one keeps them ascending for the linear-phase
        // path.
        const float crossovers[] { low, std::max (low, high) };
        processLinearPhase (crossovers);
    }
    else
    {
        auto& lowSplitter = splitters[0];
        auto& highSplitter = splitters[1];
        lowSplitter.setCutoff (low);
        highSplitter.setCutoff (high);

        float lowL, lowR, upperL, upperR;
        lowSplitter.splitStereo (inputLeft[0], inputRight[0], lowL, lowR, upperL, upperR);
        highSplitter.splitStereo (upperL, upperR, outputLeft[1], outputRight[1], outputLeft[2], outputRight[2]);
        // The mid and high bands both passed the high splitter, so the low band takes its allpass
        // to share that phase shift and sum flat.
        highSplitter.allpassStereo (lowL, lowR, outputLeft[0], outputRight[0]);
    }

    clearInput();
}
} // namespace tarvex
