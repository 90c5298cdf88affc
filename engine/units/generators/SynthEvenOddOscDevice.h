#pragma once

#include "datamodel/CommittedValue.h"
#include "runtime/SynthDeviceBase.h"
#include "units/modtargets/SynthFrequencyModTarget.h"
#include "units/modtargets/SynthLinearModTarget.h"

namespace tarvex
{
class DataModelEvenOddOscDevice;

// "Saw/Square", per sample with b = frequency / engine rate, C = "color", H = "harmonics":
//     s = sin(((1 - H) y1 - H y1^2) x depth + 2 pi phase - pi),  depth = (0.5 - b)^6 x 54 x C x pi,
//     y = (s + y1) / 2,  v = (2.5 y - 1.5 y1) x clamp(1 - 2b, 0, 1),
// then DC-blocked and scaled by the smoothed -0.5 x "on" x "gain". The feedback depth falls with
// rising frequency and the level reaches 0 at half the engine rate, which keeps it alias-free.
class SynthEvenOddOscDevice final : public SynthDeviceBase
{
public:
    explicit SynthEvenOddOscDevice (DataModelEvenOddOscDevice& device);

    void resetState() override;
    void process() override;

    SynthLinearGainModTarget gain;
    SynthFrequencyModTarget frequency;
    SynthGenericModTarget colour;
    SynthGenericModTarget harmonics;

private:
    float phase = 0.0f; // turns, 0..1
    float previous = 0.0f;
    ParameterSmoother amplitudeSmoother; // -0.5 x "on" x "gain"
    ParameterSmoother frequencySmoother;
    float dcState = 0.0f;
    const CommittedValue<bool>& on;
};
} // namespace tarvex
