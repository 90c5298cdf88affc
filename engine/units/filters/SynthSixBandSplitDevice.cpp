#include "SynthSixBandSplitDevice.h"

#include "catalogue/filters/DataModelSixBandSplitDevice.h"

#include <algorithm>

namespace tarvex
{
namespace
{
constexpr int numCrossovers = SynthSixBandSplitDevice::numBands - 1;

// Splitters 0 .. 4 form the cascade, one per crossover; their allpasses also align band 1. The
// rest are allpass-only compensators: band b (0-based, 1 .. 3) passes one for every crossover
// above b + 1, i.e. the crossovers b + 1 .. 4 (0-based).
constexpr size_t firstCompensator = numCrossovers;
constexpr int numCompensators = 3 + 2 + 1;
} // namespace

SynthSixBandSplitDevice::SynthSixBandSplitDevice (DataModelSixBandSplitDevice& device)
    : SynthBandSplitDeviceBase (device, numBands, numCrossovers + numCompensators),
      crossovers (*this, device)
{
}

void SynthSixBandSplitDevice::process()
{
    std::array<float, numCrossovers> hz;
    crossovers.step (hz);

    if (linearPhase)
    {
        for (size_t i = 1; i < hz.size(); ++i)
            hz[i] = std::max (hz[i], hz[i - 1]);

        processLinearPhase (hz.data());
    }
    else
    {
        for (size_t i = 0; i < hz.size(); ++i)
            splitters[i].setCutoff (hz[i]);

        // Lower bands wait in the outputs while the cascade climbs; each crossover's split also
        // passes every band below it through that crossover's allpass, from its own compensator.
        float restL = inputLeft[0], restR = inputRight[0];
        size_t compensator = firstCompensator;

        for (size_t split = 0; split < hz.size(); ++split)
        {
            float upperL, upperR;
            splitters[split].splitStereo (restL, restR, outputLeft[split], outputRight[split], upperL, upperR);

            for (size_t band = 0; band < split; ++band)
            {
                // Band 0 rides on the cascade's own allpasses; the others on the compensators.
                auto& allpass = band == 0 ? splitters[split] : splitters[compensator++];
                allpass.setCutoff (hz[split]);
                allpass.allpassStereo (outputLeft[band], outputRight[band], outputLeft[band], outputRight[band]);
            }

            restL = upperL;
            restR = upperR;
        }

        outputLeft[numBands - 1] = restL;
        outputRight[numBands - 1] = restR;
    }

    clearInput();
}
} // namespace tarvex
