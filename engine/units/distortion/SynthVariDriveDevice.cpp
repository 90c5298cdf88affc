/*
 * Runs the VariDrive shaper per sample on each channel, feeding it the current input and the
 * previous raw input. Five shaping smoothers are stepped in the order of the Shaping fields. The
 * shaped pair is optionally DC-blocked and then mixed with the dry input through the smoothed "on"
 * x "drywet". resetState clears the blocker and both stored previous inputs.
 */
#include "SynthVariDriveDevice.h"

#include "runtime/EngineContext.h"
#include "units/dsp/PadeApproximants.h"

namespace tarvex
{
SynthVariDriveDevice::SynthVariDriveDevice (DataModelVariDriveDevice& device)
    : SynthDeviceBase (device, device.portMeters),
      drive (*this, device.getShaping (DataModelVariDriveDevice::drive)),
      evenA (*this, device.getShaping (DataModelVariDriveDevice::evenA)),
      evenB (*this, device.getShaping (DataModelVariDriveDevice::evenB)),
      oddA (*this, device.getShaping (DataModelVariDriveDevice::oddA)),
      oddB (*this, device.getShaping (DataModelVariDriveDevice::oddB)),
      dryWet (*this, device.getDryWet()),
      shapingSmoothers { { { 0, &drive.value, drive.value },
                           { 0, &evenA.value, evenA.value },
                           { 0, &evenB.value, evenB.value },
                           { 0, &oddA.value, oddA.value },
                           { 0, &oddB.value, oddB.value } } },
      wetSmoother (0, nullptr, dryWet.value),
      on (device.getOn().committedValue),
      dcFilter (device.getDcFilter().committedValue)
{
    for (auto& smoother : shapingSmoothers)
        addSmoother (smoother);

    addSmoother (wetSmoother);
}

float SynthVariDriveDevice::padeExp (float u) noexcept
{
    const float u2 = u * u;
    const float even = 1680.0f + 180.0f * u2 + u2 * u2;
    const float odd = u * (840.0f + 20.0f * u2);
    // Swapping the sign of u flips odd but not even, so padeExp(-u) = 1 / padeExp(u). Example: u =
    // 0 gives 1680 / 1680 = 1.
    return (even + odd) / (even - odd);
}

float SynthVariDriveDevice::shape (const Shaping& p, float x, float x1) noexcept
{
    // Example with all shaping parameters at 0: u = 1 and E(1) = 2721 / 1001, about 2.718, so s is
    // about 0.269. The output is then 0.731 T(drive x) + 0.269 x1.
    const float u = -(6.0f * p.evenA * x1 + 10.0f * p.evenB * x + 3.0f * p.oddA - 1.0f);
    const float s = 1.0f / (1.0f + padeExp (u));
    const float v = p.drive * x + 4.0f * p.oddB * s * x1;
    return (1.0f - s) * pade::tanh (v) + s * x1;
}

void SynthVariDriveDevice::resetState()
{
    dcBlocker.reset();
    previousLeft = previousRight = 0.0f;
}

void SynthVariDriveDevice::process()
{
    // Braced initialisation steps the smoothers left to right, and the index order matches the
    // Shaping fields: drive, evenA, evenB, oddA, oddB.
    const Shaping p { shapingSmoothers[0].step(), shapingSmoothers[1].step(), shapingSmoothers[2].step(),
                      shapingSmoothers[3].step(), shapingSmoothers[4].step() };

    const float inLeft = inputLeft[0];
    const float inRight = inputRight[0];
    float left = shape (p, inLeft, previousLeft);
    float right = shape (p, inRight, previousRight);
    // The raw input, not the shaped output, becomes x1 for the next sample.
    previousLeft = inLeft;
    previousRight = inRight;

    if (dcFilter)
        dcBlocker.process (left, right, context->dcBlockerCoefficient);
    else
        dcBlocker.reset();

    const float w = wetSmoother.stepTowards (on ? dryWet.value : 0.0f);
    outputLeft[0] = inLeft + (left - inLeft) * w;
    outputRight[0] = inRight + (right - inRight) * w;
    inputLeft[0] = 0.0f;
    inputRight[0] = 0.0f;
}
} // namespace tarvex
