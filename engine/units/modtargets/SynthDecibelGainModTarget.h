#pragma once

#include "runtime/SynthModTargetBase.h"

#include <limits>

namespace tarvex
{
class DataModelDecibelGainModTarget;
class SynthUnitBase;

// A gain in decibels, moved linearly over its range, and the same gain as a linear factor for the
// unit to multiply by. At -100 dB and below the factor is exactly 0.
class SynthDecibelGainModTarget : public SynthModTargetBase
{
public:
    SynthDecibelGainModTarget (SynthUnitBase& owner, DataModelDecibelGainModTarget& documentTarget);

    void process() final;
    void publish() override; // display = value in dB

    float value = 0.0f; // dB
    float gain = 0.0f;  // linear
    const float min;
    const float max;

private:
    DataModelDecibelGainModTarget& documentTarget;
    // The value the gain was last computed from, and that gain: the public members may be written
    // from outside, so both are checked. NaN forces the first computation.
    float gainDecibels = std::numeric_limits<float>::quiet_NaN();
    float computedGain = 0.0f;
};
} // namespace tarvex
