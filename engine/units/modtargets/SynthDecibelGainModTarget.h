#pragma once

#include "runtime/SynthModTargetBase.h"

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

    void process() override;
    void publish() override; // display = value in dB

    float value = 0.0f; // dB
    float gain = 0.0f;  // linear
    const float min;
    const float max;

private:
    DataModelDecibelGainModTarget& documentTarget;
};
} // namespace tarvex
