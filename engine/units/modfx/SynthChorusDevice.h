#pragma once

#include "datamodel/CommittedValue.h"
#include "runtime/SynthDeviceBase.h"
#include "units/modfx/ModulatedDelayRing.h"
#include "units/modtargets/SynthLinearModTarget.h"

#include <cmath>
#include <cstdint>

namespace tarvex
{
class DataModelChorusDevice;

// "Chorus": per sample the input is written to the ring and read "prdly" + "range" x m seconds back
// (m the "dlytime" position; with "stspread" the right channel reads at 1 - m), and T(f x read) is
// added to the slot just written, f gliding to 0.8 x "feedback" and T a rational tanh. The output
// mixes the input with the read.
class SynthChorusDevice final : public SynthDeviceBase
{
public:
    explicit SynthChorusDevice (DataModelChorusDevice& device);

    void prepare (double engineRate) override;
    void resetState() override;
    void process() override;

    // Ring frames for a rate: room for the longest delay (0.05 s) and more.
    static int ringLengthFor (double engineRate) noexcept { return (int) std::lround (engineRate * 0.05f + 1024.0); }

    SynthGenericModTarget modulation;
    SynthGenericModTarget feedback;
    SynthGenericModTarget dryWet;

private:
    ModulatedDelayRing ring;

    ParameterSmoother delaySmoother;       // seconds, at m
    ParameterSmoother mirroredSmoother;    // seconds, at 1 - m
    ParameterSmoother feedbackSmoother;    // 0.8 x "feedback"
    ParameterSmoother wetSmoother;         // "on" x "drywet"

    const CommittedValue<bool>& on;
    const CommittedValue<float>& preDelay;
    const CommittedValue<float>& range;
    const CommittedValue<std::int32_t>& spread;
};
} // namespace tarvex
