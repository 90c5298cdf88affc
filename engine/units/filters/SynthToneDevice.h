#pragma once

#include "datamodel/CommittedValue.h"
#include "runtime/SynthDeviceBase.h"
#include "units/modtargets/SynthLinearModTarget.h"

namespace tarvex
{
class DataModelToneDevice;

// "Tone": the classic passive three-knob tone stack as a third-order analogue filter whose
// coefficients are polynomials in the speed-0 smoothed low, mid and high positions, discretised
// every sample by the bilinear transform (no prewarping) and run in direct form I in double
// precision. The filter keeps running while "on" fades the output to the dry input.
class SynthToneDevice final : public SynthDeviceBase
{
public:
    // H(z) = (B0 + B1 z^-1 + B2 z^-2 + B3 z^-3) / (A0 + A1 z^-1 + A2 z^-2 + A3 z^-3).
    struct Coefficients
    {
        double b[4], a[4];
    };

    explicit SynthToneDevice (DataModelToneDevice& device);

    void resetState() override;
    void update() override;
    void process() override;

    // The digital filter for low, mid and high positions l, m, t at an engine rate.
    static Coefficients design (double l, double m, double t, double engineRate) noexcept;

    SynthGenericModTarget low;
    SynthGenericModTarget mid;
    SynthGenericModTarget high;

private:
    struct ChannelState
    {
        double x1 = 0.0, x2 = 0.0, x3 = 0.0, y1 = 0.0, y2 = 0.0, y3 = 0.0;
    };

    static float processChannel (const Coefficients& c, float x, ChannelState& state) noexcept;

    double sampleRate = 0.0;
    ChannelState left, right;
    float wetTarget;
    ParameterSmoother wetSmoother;
    ParameterSmoother lowSmoother;
    ParameterSmoother midSmoother;
    ParameterSmoother highSmoother;

    const CommittedValue<bool>& on;
};
} // namespace tarvex
