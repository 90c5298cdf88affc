#pragma once

#include "datamodel/CommittedValue.h"
#include "runtime/SynthDeviceBase.h"
#include "units/dsp/HilbertTransformer.h"
#include "units/modtargets/SynthLinearModTarget.h"

#include <cstdint>

namespace tarvex
{
class DataModelFrequencyShifterDevice;

// "Freq Shift": each channel's Hilbert pair (a, b) is mixed with a phase oscillator,
// y = a cos(phase) + b sin(phase), which moves every component up by the shift (down for a
// negative shift). 0.8 x "feedback" of y returns into the transformer's input at the next
// sample; with "stspread" the right channel runs the mirrored phase and so shifts the other way.
class SynthFrequencyShifterDevice final : public SynthDeviceBase
{
public:
    explicit SynthFrequencyShifterDevice (DataModelFrequencyShifterDevice& device);

    void resetState() override;
    void process() override;

    SynthGenericModTarget shift;
    SynthGenericModTarget feedback;
    SynthGenericModTarget dryWet;

private:
    HilbertTransformer hilbertLeft, hilbertRight;

    ParameterSmoother wetSmoother;      // "on" x "drywet"
    ParameterSmoother shiftSmoother;    // Hz
    ParameterSmoother feedbackSmoother; // 0.8 x "feedback"

    float phase = 0.0f;
    float feedbackLeft = 0.0f, feedbackRight = 0.0f;

    const CommittedValue<bool>& on;
    const CommittedValue<std::int32_t>& stereoSpread;
};
} // namespace tarvex
