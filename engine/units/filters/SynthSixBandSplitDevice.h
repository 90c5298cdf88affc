#pragma once

#include "SmoothedCrossovers.h"
#include "SynthBandSplitDeviceBase.h"

namespace tarvex
{
class DataModelSixBandSplitDevice;

// "6 Band Split": six bands to output ports 0 to 5 at five speed-0 smoothed crossovers f1 .. f5.
// Minimum phase, a cascade splits the input at f1, the rest at f2, and so on up to f5, and every
// band below the top two passes the allpasses of all crossovers above its own, so the six bands
// sum to an allpass of the input; crossed crossovers are used as they are. Linear phase, each
// crossover is raised to at least the one below it, which silences the bands between them.
class SynthSixBandSplitDevice final : public SynthBandSplitDeviceBase
{
public:
    static constexpr int numBands = 6;

    explicit SynthSixBandSplitDevice (DataModelSixBandSplitDevice& device);

    void process() override;

    SmoothedCrossovers<numBands - 1> crossovers;
};
} // namespace tarvex
