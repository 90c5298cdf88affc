#pragma once

#include "datamodel/CommittedValue.h"
#include "runtime/SynthDeviceBase.h"
#include "units/dsp/SpectrumAnalyzer.h"
#include "units/modtargets/SynthDecibelGainModTarget.h"
#include "units/modtargets/SynthFrequencyModTarget.h"
#include "units/modtargets/SynthLinearModTarget.h"

#include <array>
#include <cstdint>
#include <memory>

namespace tarvex
{
class DataModelParamEqDevice;

// "Param Eq": one biquad band whose coefficients follow the speed-3 smoothed cutoff, Q and linear
// gain every sample, so modulation needs no block-rate interpolation. With "on" off the gain
// glides to unity, where the band is an exact identity. While an editor reads the spectrum, the
// displayed voice also feeds a display analyser with its input or output.
class SynthParamEqDevice final : public SynthDeviceBase
{
public:
    static constexpr int analyserSize = 2048;
    static constexpr int analyserHop = 1024;

    // Normalised transposed-direct-form-II coefficients (a0 = 1).
    template <typename Sample>
    struct CoefficientsOf
    {
        Sample b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    };

    using Coefficients = CoefficientsOf<float>;

    explicit SynthParamEqDevice (DataModelParamEqDevice& device);

    void prepare (double engineRate) override;
    void resetState() override;
    void update() override;
    void process() override;

    // The equaliser-cookbook peak and shelves for a linear gain, with the Q the band really uses;
    // any other type is flat.
    static Coefficients design (int filterType, float linearGain, float cutoffHz, float q, float rate) noexcept;

    // The same design in double precision. The float design puts a pole on or outside the unit
    // circle for low cutoffs at high rates (a 20 Hz shelf at 192 kHz), where the band then runs
    // in double.
    static CoefficientsOf<double> designPrecisely (int filterType, float linearGain, float cutoffHz, float q, float rate) noexcept;

    // Whether both poles lie strictly inside the unit circle.
    static bool isStable (const Coefficients& c) noexcept;

    // Whether a band runs in double: below about rate / 3000 (16 Hz at 48 kHz, 64 Hz at 192 kHz)
    // its poles come so close to 1 that float rounding makes the filter run away even where the
    // rounded coefficients are still stable; and wherever they are not.
    static bool needsDoublePrecision (const Coefficients& c, float cutoffHz, float rate) noexcept;

    // The Q of the formulas: a "q" of 1 becomes the Butterworth 0.7071.
    static float effectiveQ (float q) noexcept { return q - 0.2929f; }

    // A of the formulas, the square root of the linear gain, floored at 0.01.
    static float amplitude (float linearGain) noexcept;

    const SpectrumAnalyzer* getAnalyser() const noexcept { return analyser.get(); }

    SynthFrequencyModTarget cutoff;
    SynthGenericModTarget q;
    SynthDecibelGainModTarget gain;

private:
    void analyse (float left, float right) noexcept;
    void switchPrecision (bool shouldBePrecise) noexcept;
    void processPrecisely (float inLeft, float inRight) noexcept;

    DataModelParamEqDevice& document;
    std::int32_t filterType = 0;
    std::unique_ptr<SpectrumAnalyzer> analyser;

    ParameterSmoother cutoffSmoother;
    ParameterSmoother gainSmoother;
    ParameterSmoother qSmoother;

    template <typename Sample>
    struct ChannelStateOf
    {
        Sample s1 = 0, s2 = 0;
    };

    using ChannelState = ChannelStateOf<float>;

    ChannelState left, right;
    ChannelStateOf<double> preciseLeft, preciseRight;

    // The design and what it was made from: the smoothers mostly rest, and an unchanged design is
    // not made again. The rate 0 never occurs, so the first process designs.
    struct DesignInputs
    {
        std::int32_t type = -1;
        float gain = 0.0f, cutoff = 0.0f, q = 0.0f, rate = 0.0f;

        bool operator== (const DesignInputs&) const = default;
    };

    DesignInputs designInputs;
    Coefficients coefficients;
    CoefficientsOf<double> preciseCoefficients;
    bool precise = false; // the band runs the double design and state
    float displayDecay = 0.9f;
    std::array<float, analyserHop> magnitudes {};

    const CommittedValue<bool>& on;
    const CommittedValue<std::int32_t>& filterTypeValue;
};
} // namespace tarvex
