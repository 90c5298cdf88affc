/*
 * Drives each channel through one of four static curves, choosing the curve once per sample as a
 * compile-time constant. Pre gain, post gain, symmetry and wet all come from smoothers stepped at
 * the top of process. Symmetry is smoothed as its cube and raises the pre gain on one half-wave
 * only. The shaped pair is optionally DC-blocked and then crossfaded with the dry input. The
 * constructor also installs a direct process command for this unit.
 */
#include "SynthDistortionDevice.h"

#include "catalogue/distortion/DataModelDistortionDevice.h"
#include "runtime/EngineContext.h"
#include "units/DirectProcessCommand.h"

#include <cmath>
#include <type_traits>

namespace tarvex
{
SynthDistortionDevice::SynthDistortionDevice (DataModelDistortionDevice& device)
    : SynthDeviceBase (device, device.portMeters),
      preGain (*this, device.getPreGain()),
      postGain (*this, device.getPostGain()),
      symmetry (*this, device.getSymmetry()),
      dryWet (*this, device.getDryWet()),
      preGainSmoother (0, &preGain.gain, preGain.gain),
      postGainSmoother (0, &postGain.gain, postGain.gain),
      symmetrySmoother (0, nullptr, symmetry.value * symmetry.value * symmetry.value),
      wetSmoother (0, nullptr, dryWet.value),
      on (device.getOn().committedValue),
      curve (device.getCurve().committedValue),
      dcFilter (device.getDcFilter().committedValue)
{
    addSmoother (preGainSmoother);
    addSmoother (postGainSmoother);
    addSmoother (symmetrySmoother);
    addSmoother (wetSmoother);
    installDirectProcessCommand (*this);
}

namespace
{
    using Curve = DataModelDistortionDevice::Curve;

    inline float rationalSineOf (float c) noexcept
    {
        const float v = 2.4674012660980225f * c * c; // (pi / 2)^2 c^2
        return c * (18081970176.0f - v * (2577104896.0f + v * (-82915168.0f + 752802.5625f * v)))
             / (11511340032.0f + v * (277920704.0f + v * (3177720.0f + 18361.0f * v)));
    }

    // One static curve, known at compile time so that the per-sample loop carries no dispatch.
    template <int curve>
    inline float shapeOf (float u) noexcept
    {
        const float sign = u >= 0.0f ? 1.0f : -1.0f;

        if constexpr (curve == Curve::sine)
        {
            // The clamp keeps the rational sine on -1..1, so any larger drive flattens at exactly
            // plus or minus 1.
            return rationalSineOf (juce::jlimit (-1.0f, 1.0f, u));
        }
        else if constexpr (curve == Curve::tanh)
        {
            return std::tanh (3.0f * u);
        }
        else if constexpr (curve == Curve::quintic)
        {
            const float r = 1.0f - std::abs (juce::jlimit (-1.0f, 1.0f, u));
            // Example: u = 0.5 gives r = 0.5 and r^5 = 0.03125, so the output is 0.96875.
            return sign * (1.0f - r * r * r * r * r);
        }
        else if constexpr (curve == Curve::hyperbolic)
        {
            // Example: u = 0.1 gives 1 - 1 / 4 = 0.75; the output nears 1 as |u| grows but never
            // reaches it.
            return sign * (1.0f - 1.0f / (1.0f + 30.0f * std::abs (u)));
        }
        else
        {
            return 0.0f;
        }
    }

    // Calls body with the curve as a compile-time constant; an unknown curve is -1 (silence).
    template <typename Body>
    inline void withCurve (int curve, Body&& body) noexcept
    {
        switch (curve)
        {
            case Curve::sine: body (std::integral_constant<int, Curve::sine>()); break;
            case Curve::tanh: body (std::integral_constant<int, Curve::tanh>()); break;
            case Curve::quintic: body (std::integral_constant<int, Curve::quintic>()); break;
            case Curve::hyperbolic: body (std::integral_constant<int, Curve::hyperbolic>()); break;
            // With -1 shapeOf returns 0, so the wet path is silent and the output becomes the dry
            // input times (1 - w).
            default: body (std::integral_constant<int, -1>()); break;
        }
    }
} // namespace

float SynthDistortionDevice::rationalSine (float c) noexcept
{
    return rationalSineOf (c);
}

float SynthDistortionDevice::shape (int curveIndex, float u) noexcept
{
    float shaped = 0.0f;
    // The generic lambda is instantiated once per curve, so the static helper uses the same
    // shaping code as process.
    withCurve (curveIndex, [&] (auto curve) noexcept { shaped = shapeOf<decltype (curve)::value> (u); });
    return shaped;
}

void SynthDistortionDevice::resetState()
{
    dcBlocker.reset();
}

void SynthDistortionDevice::process()
{
    const float p = preGainSmoother.step();
    // The smoother starts at symmetry cubed in the constructor, so there is no glide on the first
    // sample.
    const float s = symmetrySmoother.stepTowards (symmetry.value * symmetry.value * symmetry.value);
    const float q = postGainSmoother.step();
    const float w = wetSmoother.stepTowards (on ? dryWet.value : 0.0f);

    // Example: symmetry 0.5 gives s = 0.125, so the boosted half-wave is driven by p * 1.5.
    const float asymmetricGain = p * (1.0f + 4.0f * std::abs (s));
    const float inLeft = inputLeft[0];
    const float inRight = inputRight[0];
    float left, right;

    // The curve is resolved once per sample, and both channels share the same instantiated drive
    // lambda.
    withCurve (curve, [&] (auto curveIndex) noexcept
    {
        const auto drive = [&] (float x) noexcept
        {
            // Positive samples are boosted when s > 0 and negative ones when s < 0. At s = 0 both
            // halves use p, and because every curve maps 0 to 0, the choice at x = 0 makes no
            // difference.
            const bool boosted = (x >= 0.0f && s > 0.0f) || (x < 0.0f && s < 0.0f);
            return shapeOf<decltype (curveIndex)::value> (x * (boosted ? asymmetricGain : p)) * q;
        };

        left = drive (inLeft);
        right = drive (inRight);
    });

    if (dcFilter)
        dcBlocker.process (left, right, context->dcBlockerCoefficient);
    else
        dcBlocker.reset();

    outputLeft[0] = inLeft + w * (left - inLeft);
    outputRight[0] = inRight + w * (right - inRight);
    inputLeft[0] = 0.0f;
    inputRight[0] = 0.0f;
}
} // namespace tarvex
