#pragma once

#include "datamodel/CommittedValue.h"
#include "runtime/SynthDeviceBase.h"
#include "units/dsp/StateVariableFilter.h"
#include "units/modtargets/SynthLinearModTarget.h"

namespace tarvex
{
class DataModelOctaverDevice;

// "Sub Octaver": the mono sum, low-passed at 60 Hz, drives a counter of zero crossings (eight per
// four input periods). The rectified input passes during the half-periods the counter selects -
// every second period for the first octave down, every fourth for the second - and the pulses,
// low-passed twice at 200 Hz and DC-blocked, become the sub tone added to both channels.
class SynthOctaverDevice final : public SynthDeviceBase
{
public:
    explicit SynthOctaverDevice (DataModelOctaverDevice& device);

    void prepare (double engineRate) override;
    void resetState() override;
    void process() override;

    SynthLinearGainModTarget dryGain;
    SynthLinearGainModTarget firstOctaveGain;
    SynthLinearGainModTarget secondOctaveGain;

private:
    StateVariableFilter detectorLowPass; // one slot
    StateVariableFilter toneLowPass;     // two slots in cascade

    int halfPeriodCount = 0;
    float previousDetected = 0.0f;
    float dcTracker = 0.0f;

    ParameterSmoother drySmoother;
    ParameterSmoother firstOctaveSmoother;
    ParameterSmoother secondOctaveSmoother;

    const CommittedValue<bool>& on;
};
} // namespace tarvex
