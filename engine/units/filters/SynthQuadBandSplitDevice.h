#pragma once

#include "SmoothedCrossovers.h"
#include "SynthBandSplitDeviceBase.h"

namespace tarvex
{
class DataModelQuadBandSplitDevice;

// "4 Band Split": four bands to output ports 0 to 3 at the speed-0 smoothed low, mid and high
// crossovers. Minimum phase, the crossovers split the input in turn (low, then mid, then high on
// what is above), and each lower band passes the allpasses of the crossovers above it, so the four
// bands sum to an allpass of the input; crossed crossovers are used as they are. Linear phase, each
// crossover is raised to at least the one below it, which silences the band between them.
class SynthQuadBandSplitDevice final : public SynthBandSplitDeviceBase
{
public:
    static constexpr int numBands = 4;

    explicit SynthQuadBandSplitDevice (DataModelQuadBandSplitDevice& device);

    void process() override;

    SmoothedCrossovers<numBands - 1> crossovers;
};
} // namespace tarvex
