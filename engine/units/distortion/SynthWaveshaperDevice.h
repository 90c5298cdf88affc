#pragma once

#include "datamodel/CommittedValue.h"
#include "runtime/SynthDeviceBase.h"
#include "units/dsp/UserCurve.h"
#include "units/modtargets/SynthLinearModTarget.h"

namespace tarvex
{
class DataModelWaveshaperDevice;

// "Waveshaper": shape(x) = 2 curve((x + 1) / 2) - 1 per channel, minus its 10 Hz low-passed copy
// (the DC an asymmetric curve leaves), mixed with the dry input by the smoothed "on" x "drywet".
// The DC estimate starts at shape(0) after every reset, so silence in gives silence out at once.
class SynthWaveshaperDevice final : public SynthDeviceBase
{
public:
    explicit SynthWaveshaperDevice (DataModelWaveshaperDevice& device);

    void resetState() override;
    void update() override;
    void process() override;

    // The curve laid over -1..1 in and out; inputs beyond -1..1 read the curve's ends.
    static float shape (const UserCurveView& curve, float x) noexcept;

    SynthGenericModTarget dryWet;

private:
    const DataModelWaveshaperDevice& document;
    UserCurveView curve;
    float dcLeft = 0.0f, dcRight = 0.0f;
    ParameterSmoother wetSmoother; // "on" x "drywet"
    bool started = false;
    const CommittedValue<bool>& on;
};
} // namespace tarvex
