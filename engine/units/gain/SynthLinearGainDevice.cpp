/*
 * Multiplies the input by a linear law of the smoothed gain. update runs once per block and picks
 * one of eight template routines, by law and inversion, or a plain copy while the unit is off.
 * process then calls that routine once per sample and clears input port 0. The smoother reads
 * gain.value directly, so each routine only steps it and multiplies.
 */
#include "SynthLinearGainDevice.h"

#include "catalogue/gain/DataModelLinearGainDevice.h"
#include "units/DirectProcessCommand.h"

namespace tarvex
{
namespace
{
    // m(g) = offset + slope x g per law: g, 1 + g, 1 + 3g, 1 + 15g.
    constexpr float lawOffsets[] { 0.0f, 1.0f, 1.0f, 1.0f };
    // For example, law 3 at g = 1 multiplies by 1 + 15 = 16, and law 0 at g = 0 multiplies by 0.
    constexpr float lawSlopes[] { 1.0f, 1.0f, 3.0f, 15.0f };
} // namespace

template <int lawIndex, bool invert>
void SynthLinearGainDevice::applyGain (SynthLinearGainDevice& unit) noexcept
{
    // The sign is fixed per instantiation, so the inversion costs no branch per sample.
    constexpr float sign = invert ? -1.0f : 1.0f;
    const float g = unit.smoother.step();
    const float m = sign * (lawOffsets[lawIndex] + lawSlopes[lawIndex] * g);

    unit.outputLeft[0] = m * unit.inputLeft[0];
    unit.outputRight[0] = m * unit.inputRight[0];
}

void SynthLinearGainDevice::copyInput (SynthLinearGainDevice& unit) noexcept
{
    unit.outputLeft[0] = unit.inputLeft[0];
    unit.outputRight[0] = unit.inputRight[0];
}

// The table is indexed as [law][inverted]. It must match the order that update uses to index it.
const SynthLinearGainDevice::SampleFunction SynthLinearGainDevice::gainFunctions[4][2] {
    { &applyGain<0, false>, &applyGain<0, true> },
    { &applyGain<1, false>, &applyGain<1, true> },
    { &applyGain<2, false>, &applyGain<2, true> },
    { &applyGain<3, false>, &applyGain<3, true> }
};

SynthLinearGainDevice::SynthLinearGainDevice (DataModelLinearGainDevice& device)
    : SynthDeviceBase (device, device.portMeters),
      gain (*this, device.getGain()),
      smoother (0, &gain.value, gain.value),
      selected (gainFunctions[0][0]),
      on (device.getOn().committedValue),
      law (device.getGainLaw().committedValue),
      inverted (device.getPolarityInverted().committedValue),
      smoothingOff (device.getSmoothingOff().committedValue)
{
    addSmoother (smoother);
    installDirectProcessCommand (*this);
}

void SynthLinearGainDevice::update()
{
    smoother.setSmoothingEnabled (! smoothingOff);

    // copyInput never steps the smoother, so while the unit is off the smoothed gain stays where
    // it was.
    if (! on)
    {
        selected = &copyInput;
        return;
    }

    const int lawIndex = law;
    // A law outside 0..3 falls back to law 0, so the table is never read out of range.
    selected = gainFunctions[juce::isPositiveAndBelow (lawIndex, 4) ? lawIndex : 0][inverted ? 1 : 0];
}

void SynthLinearGainDevice::process()
{
    selected (*this);
    // Input port 0 is cleared after each sample, so a sample with no writer reads 0.
    inputLeft[0] = 0.0f;
    inputRight[0] = 0.0f;
}
} // namespace tarvex
