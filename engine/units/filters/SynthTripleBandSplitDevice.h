#pragma once

#include "SynthBandSplitDeviceBase.h"
#include "units/modtargets/SynthFrequencyModTarget.h"

namespace tarvex
{
class DataModelTripleBandSplitDevice;

// "3 Band Split": low, mid and high to output ports 0, 1, 2, crossing at the speed-0 smoothed
// "crossfreqlow" and "crossfreqhi". Minimum phase, the low crossover splits the input, the high
// one splits the upper part, and the low band passes the high crossover's allpass so that the
// three bands sum to an allpass of the input; the crossovers are used as they are, even crossed.
// Linear phase, a high crossover below the low one is raised to it, which silences the mid band.
class SynthTripleBandSplitDevice final : public SynthBandSplitDeviceBase
{
public:
    explicit SynthTripleBandSplitDevice (DataModelTripleBandSplitDevice& device);

    void process() override;

    SynthFrequencyModTarget lowCrossover;
    SynthFrequencyModTarget highCrossover;

private:
    ParameterSmoother lowSmoother;
    ParameterSmoother highSmoother;
};
} // namespace tarvex
