#include "SynthQuadBandSplitDevice.h"

#include "catalogue/filters/DataModelQuadBandSplitDevice.h"

#include <algorithm>

namespace tarvex
{
namespace
{
// The splitters of the minimum-phase tree, by role.
enum Splitter : size_t
{
    lowSplit,       // splits the input at the low crossover
    midSplit,       // splits the rest at the mid crossover; its allpass aligns the low band
    highSplit,      // splits the upper part at the high crossover; its allpass aligns the low band
    highCompensator // the high crossover's allpass for the low-mid band
};
} // namespace

SynthQuadBandSplitDevice::SynthQuadBandSplitDevice (DataModelQuadBandSplitDevice& device)
    : SynthBandSplitDeviceBase (device, numBands, 4),
      crossovers (*this, device)
{
}

void SynthQuadBandSplitDevice::process()
{
    std::array<float, numBands - 1> hz;
    crossovers.step (hz);

    if (linearPhase)
    {
        const float mid = std::max (hz[0], hz[1]);
        const float ascending[] { hz[0], mid, std::max (hz[2], mid) };
        processLinearPhase (ascending);
    }
    else
    {
        splitters[lowSplit].setCutoff (hz[0]);
        splitters[midSplit].setCutoff (hz[1]);
        splitters[highSplit].setCutoff (hz[2]);
        splitters[highCompensator].setCutoff (hz[2]);

        float lowL, lowR, restL, restR, lowMidL, lowMidR, upperL, upperR;
        splitters[lowSplit].splitStereo (inputLeft[0], inputRight[0], lowL, lowR, restL, restR);
        splitters[midSplit].splitStereo (restL, restR, lowMidL, lowMidR, upperL, upperR);
        splitters[midSplit].allpassStereo (lowL, lowR, lowL, lowR);
        splitters[highSplit].splitStereo (upperL, upperR, outputLeft[2], outputRight[2], outputLeft[3], outputRight[3]);
        splitters[highSplit].allpassStereo (lowL, lowR, outputLeft[0], outputRight[0]);
        splitters[highCompensator].allpassStereo (lowMidL, lowMidR, outputLeft[1], outputRight[1]);
    }

    clearInput();
}
} // namespace tarvex
