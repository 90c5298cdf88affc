#pragma once

#include "SynthBandSplitDeviceBase.h"
#include "units/modtargets/SynthFrequencyModTarget.h"

namespace tarvex
{
class DataModelDualBandSplitDevice;

// "2 Band Split": low band to output port 0, high band to port 1, crossing at the speed-0 smoothed
// "crossfreq". Minimum phase, low + high is the second-order allpass of the input.
class SynthDualBandSplitDevice final : public SynthBandSplitDeviceBase
{
public:
    explicit SynthDualBandSplitDevice (DataModelDualBandSplitDevice& device);

    void process() override;

    SynthFrequencyModTarget crossover;

private:
    ParameterSmoother crossoverSmoother;
};
} // namespace tarvex
