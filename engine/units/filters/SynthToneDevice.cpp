#include "SynthToneDevice.h"

#include "catalogue/filters/DataModelToneDevice.h"
#include "runtime/EngineContext.h"

namespace tarvex
{
SynthToneDevice::SynthToneDevice (DataModelToneDevice& device)
    : SynthDeviceBase (device, device.portMeters),
      low (*this, device.getLow()),
      mid (*this, device.getMid()),
      high (*this, device.getHigh()),
      wetTarget (device.getOn().committedValue ? 1.0f : 0.0f),
      wetSmoother (0, &wetTarget, wetTarget),
      lowSmoother (0, &low.value, low.value),
      midSmoother (0, &mid.value, mid.value),
      highSmoother (0, &high.value, high.value),
      on (device.getOn().committedValue)
{
    addSmoother (wetSmoother);
    addSmoother (lowSmoother);
    addSmoother (midSmoother);
    addSmoother (highSmoother);
}

SynthToneDevice::Coefficients SynthToneDevice::design (double l, double m, double t, double engineRate) noexcept
{
    // The analogue stack H(s) = (b1 s + b2 s^2 + b3 s^3) / (1 + a1 s + a2 s^2 + a3 s^3): treble pot
    // 250 kOhm, bass pot 1 MOhm, mid pot 25 kOhm, 56 kOhm, 250 pF, 20 nF and 20 nF.
    const double mm = m * m;
    const double b1 = 6.25e-5 * t + 5e-4 * m + 0.02025 * l + 5.0625e-4;
    const double b2 = 1.4e-7 * t - 2.53125e-7 * mm + 2.84375e-7 * m + 1.81e-6 * l + 1.0125e-5 * l * m + 4.525e-8;
    const double b3 = 7.65e-10 * l * m - 1.9125e-11 * mm + 1.9125e-11 * m + 3.5e-11 * t - 3.5e-11 * t * m + 1.4e-9 * t * l;
    const double a1 = 0.00280875 + 5e-4 * m + 0.02025 * l;
    const double a2 = -2.75625e-7 * m + 1.0125e-5 * l * m - 2.53125e-7 * mm + 2.421e-5 * l + 7.4525e-7;
    const double a3 = 7.65e-10 * l * m - 1.9125e-11 * mm - 1.5875e-11 * m + 1.4e-9 * l + 3.5e-11;

    const double c = 2.0 * engineRate;
    const double c2 = c * c;
    const double c3 = c2 * c;

    return { { -b1 * c - b2 * c2 - b3 * c3,
               -b1 * c + b2 * c2 + 3.0 * b3 * c3,
               b1 * c + b2 * c2 - 3.0 * b3 * c3,
               b1 * c - b2 * c2 + b3 * c3 },
             { -1.0 - a1 * c - a2 * c2 - a3 * c3,
               -3.0 - a1 * c + a2 * c2 + 3.0 * a3 * c3,
               -3.0 + a1 * c + a2 * c2 - 3.0 * a3 * c3,
               -1.0 + a1 * c - a2 * c2 + a3 * c3 } };
}

void SynthToneDevice::resetState()
{
    left = {};
    right = {};
}

void SynthToneDevice::update()
{
    sampleRate = context->engineRate;
    wetTarget = on ? 1.0f : 0.0f;
}

float SynthToneDevice::processChannel (const Coefficients& c, float x, ChannelState& s) noexcept
{
    const double y = (c.b[0] * x + c.b[1] * s.x1 + c.b[2] * s.x2 + c.b[3] * s.x3 - c.a[1] * s.y1 - c.a[2] * s.y2 - c.a[3] * s.y3)
                   / c.a[0];

    // The recursion keeps y in double: its denominator sums to -8 at DC against an A0 in the
    // millions, so float-rounded feedback would build up into a low-frequency error of about
    // -45 dB relative to the signal.
    s.x3 = s.x2;
    s.x2 = s.x1;
    s.x1 = x;
    s.y3 = s.y2;
    s.y2 = s.y1;
    s.y1 = y;
    return (float) y;
}

void SynthToneDevice::process()
{
    const float w = wetSmoother.step();
    const auto c = design (lowSmoother.step(), midSmoother.step(), highSmoother.step(), sampleRate);

    const float inLeft = inputLeft[0];
    const float inRight = inputRight[0];
    const float yLeft = processChannel (c, inLeft, left);
    const float yRight = processChannel (c, inRight, right);

    outputLeft[0] = inLeft + (yLeft - inLeft) * w;
    outputRight[0] = inRight + (yRight - inRight) * w;

    inputLeft[0] = 0.0f;
    inputRight[0] = 0.0f;
}
} // namespace tarvex
