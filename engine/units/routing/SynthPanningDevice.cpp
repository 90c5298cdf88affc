/*
 * Computes each law's pan gains and runs the per-sample routine that update selects. update picks
 * a function pointer from "on" and "pnlaw" and sets the compensation. process calls that routine,
 * which steps the width, pan and compensation smoothers, recomputes the cached gains only when the
 * pan value changes, and mixes the sum and the widened difference into the two outputs. Input port
 * 0 is then zeroed.
 */
#include "SynthPanningDevice.h"

#include "catalogue/routing/DataModelPanningDevice.h"
#include "units/DirectProcessCommand.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tarvex
{
using Law = DataModelPanningDevice::PanLaw;

SynthPanningDevice::Gains SynthPanningDevice::lawGains (int law, float p) noexcept
{
    // x maps the pan range -1..1 onto 0..1. At the centre x = 0.5, so linear gives 0.5 on each
    // side and sine/cosine gives cos(pi/4) = 0.7071 on each side.
    const float x = (p + 1.0f) * 0.5f;
    constexpr float halfPi = juce::MathConstants<float>::halfPi;

    switch (law)
    {
        // Balance caps each side at 0.5. Hard right (x = 1) gives 0 left and 0.5 right, and the
        // centre leaves both sides at 0.5.
        case Law::balance: return { std::min (1.0f - x, 0.5f), std::min (x, 0.5f) };
        case Law::sineCosine: return { std::cos ((p + 1.0f) * halfPi * 0.5f), std::sin ((p + 1.0f) * halfPi * 0.5f) };
        case Law::halfSine: // kept off the square root's negative side where rounding lands just past an end
            return { std::sqrt (std::max (0.0f, std::cos (x * halfPi) * (1.0f - x))),
                     std::sqrt (std::max (0.0f, std::sin (x * halfPi) * x)) };
        case Law::linear: return { 1.0f - x, x };
        default: return { 0.5f, 0.5f };
    }
}

float SynthPanningDevice::compensationFor (int law, bool compensateCentre) noexcept
{
    // Without compensation, 0.5 halves m = L + R. For mono L = R = 1 at the centre, the linear law
    // then gives 2 x 0.5 x 0.5 = 0.5 (-6 dB).
    if (! compensateCentre)
        return 0.5f;

    switch (law)
    {
        // Each value is the reciprocal of twice the law's centre gain: 2 x 0.7071 x 0.70710683 =
        // 1, the half-sine's 2 x 0.5946 x 0.8408964 = 1, and linear needs 1.
        case Law::sineCosine: return 0.70710683f;
        case Law::halfSine: return 0.8408964f;
        default: return 1.0f;
    }
}

template <int law>
void SynthPanningDevice::panSample (SynthPanningDevice& unit) noexcept
{
    const float w = unit.widthSmoother.step();
    const float p = unit.panSmoother.step();
    // Balance already reaches unity at the centre, so its factor is fixed at 1 and its
    // compensation smoother is not stepped.
    const float c = law == Law::balance ? 1.0f : unit.compensationSmoother.step();

    // Any change of pan recomputes the gains; a pan that holds still skips the trigonometry.
    if (p != unit.gainsPan)
    {
        unit.gainsPan = p;
        unit.gains = lawGains (law, p);
    }

    const float inL = unit.inputLeft[0];
    const float inR = unit.inputRight[0];
    const float m = inL + inR;
    // Width scales only the difference. w = 0 sends the mono sum to both sides, while w = 1 makes
    // m + d equal 2 inL.
    const float d = (inL - inR) * w;

    unit.outputLeft[0] = (m + d) * unit.gains.left * c;
    unit.outputRight[0] = (m - d) * unit.gains.right * c;
}

void SynthPanningDevice::copyInput (SynthPanningDevice& unit) noexcept
{
    unit.outputLeft[0] = unit.inputLeft[0];
    unit.outputRight[0] = unit.inputRight[0];
}

SynthPanningDevice::SynthPanningDevice (DataModelPanningDevice& device)
    : SynthDeviceBase (device, device.portMeters),
      pan (*this, device.getPan()),
      width (*this, device.getWidth()),
      widthSmoother (0, &width.value, 1.0f),
      panSmoother (0, &pan.value, 0.0f),
      compensationSmoother (2, &compensation, 1.0f),
      gainsPan (0.0f),
      gains (lawGains (Law::sineCosine, 0.0f)),
      selected (&panSample<Law::sineCosine>),
      on (device.getOn().committedValue),
      compensate (device.getCompensation().committedValue),
      panLaw (device.getPanLaw().committedValue)
{
    addSmoother (widthSmoother);
    addSmoother (panSmoother);
    addSmoother (compensationSmoother);
    installDirectProcessCommand (*this);
}

void SynthPanningDevice::update()
{
    // Off bypasses the panning with a straight copy, and leaves the law and compensation as they
    // were.
    if (! on)
    {
        selected = &copyInput;
        return;
    }

    const int law = panLaw;

    switch (law)
    {
        case Law::balance: selected = &panSample<Law::balance>; break;
        case Law::sineCosine: selected = &panSample<Law::sineCosine>; break;
        case Law::halfSine: selected = &panSample<Law::halfSine>; break;
        case Law::linear: selected = &panSample<Law::linear>; break;
        default: return; // not a law: keep the one chosen before
    }

    // Balance takes no compensation, so its value is left untouched here.
    if (law != Law::balance)
        compensation = compensationFor (law, compensate);

    // Another law's gains at the same position: recompute at the next sample.
    gainsPan = std::numeric_limits<float>::quiet_NaN();
}

void SynthPanningDevice::process()
{
    selected (*this);
    inputLeft[0] = 0.0f;
    inputRight[0] = 0.0f;
}
} // namespace tarvex
