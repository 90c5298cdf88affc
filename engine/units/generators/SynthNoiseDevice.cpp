/*
 * Generates white, pink or shift-register noise, chosen per sample by noiseType. All three types
 * share one smoothed level that glides to 0 while the unit is off, and one stereo DC blocker.
 * initialise seeds the random generator and the register from the unit index and fills the pink
 * rows. resetState restarts the clock phase, the DC blocker and the pink counters, but keeps the
 * held rows. update derives the white-noise scale from the engine rate, and process dispatches to
 * one generator and writes output port 0.
 */
#include "SynthNoiseDevice.h"

#include "catalogue/generators/DataModelNoiseDevice.h"
#include "runtime/EngineContext.h"

#include <cmath>

namespace tarvex
{
SynthNoiseDevice::SynthNoiseDevice (DataModelNoiseDevice& device)
    : SynthDeviceBase (device, device.portMeters),
      gain (*this, device.getGain()),
      rate (*this, device.getRate()),
      gainSmoother (0, nullptr, gain.value),
      on (device.getOn().committedValue),
      noiseType (device.getNoiseType().committedValue)
{
    addSmoother (gainSmoother);
}

std::uint32_t SynthNoiseDevice::clockShiftRegister (std::uint32_t s) noexcept
{
    // Bits above 22 build up, but nothing reads them. The sequence depends only on the low 23
    // bits.
    return (s << 1) | (((s >> 22) ^ (s >> 17)) & 1u);
}

int SynthNoiseDevice::shiftRegisterByte (std::uint32_t s) noexcept
{
    // For example, a register with only bit 21 set gives byte 128, and one with only bit 1 set
    // gives byte 1.
    static constexpr int bits[] { 21, 19, 15, 12, 10, 6, 3, 1 };
    int byte = 0;
    for (const int bit : bits)
        byte = (byte << 1) | (int) ((s >> bit) & 1u);
    return byte;
}

void SynthNoiseDevice::initialise()
{
    random.setSeed (unitIndex + 31337);
    // The +1 keeps unit 0 out of the all-zero state. In that state the feedback would shift in
    // only zeros.
    shiftRegister = (std::uint32_t) unitIndex + 1u;

    // The rows are drawn here and not in resetState, so a reset keeps the held values and restarts
    // only their schedule.
    for (auto& row : pink.left)
        row = drawCentred();
    for (auto& row : pink.right)
        row = drawCentred();

    SynthDeviceBase::initialise();
}

void SynthNoiseDevice::resetState()
{
    clockPhase = 1.0f; // the first sample clocks the register
    dcBlocker.reset();
    pink.counters.fill (0);
}

void SynthNoiseDevice::update()
{
    // For example, at 48000 the scale is about 219.1 x 0.0047, which is about 1.03.
    whiteScale = (float) std::sqrt (context->engineRate) * 0.0047f;
}

void SynthNoiseDevice::processPink (float level, float& left, float& right) noexcept
{
    float sumLeft = drawCentred();
    float sumRight = drawCentred();

    for (size_t k = 0; k < (size_t) numPinkRows; ++k)
    {
        sumLeft += pink.left[k];
        sumRight += pink.right[k];

        // The mask is 1 for k = 0, so that row is redrawn every 2 samples. It is 15 for k = 3, so
        // that row is redrawn every 16 samples.
        const std::uint32_t periodMask = (2u << k) - 1u;
        if ((++pink.counters[k] & periodMask) == 0)
        {
            pink.left[k] = drawCentred();
            pink.right[k] = drawCentred();
        }
    }

    // The sum holds 17 centred terms, each within -0.5..0.5, before the 0.25 factor is applied.
    left = 0.25f * level * sumLeft;
    right = 0.25f * level * sumRight;
}

float SynthNoiseDevice::processRetro (float level) noexcept
{
    // The rate stays below the engine rate, so there is at most one clock per sample. The phase is
    // kept in single precision: a rate that divides the engine rate clocks exactly on its grid.
    clockPhase = (float) (clockPhase + (double) rate.value * context->inverseEngineRate);

    if (clockPhase >= 1.0f)
    {
        clockPhase -= 1.0f;
        const auto s = shiftRegister;
        shiftRegister = clockShiftRegister (s);
        // The byte is taken from the state before the clock. Dividing by 255 and subtracting 0.5
        // maps 0..255 onto -0.5..0.5, which is held until the next clock.
        retroOutput = (float) shiftRegisterByte (s) / 255.0f - 0.5f;
    }

    return level * retroOutput;
}

void SynthNoiseDevice::process()
{
    const float level = gainSmoother.stepTowards (on ? gain.value : 0.0f);
    float left, right;

    switch (noiseType)
    {
        case DataModelNoiseDevice::white:
        {
            const float u1 = drawCentred();
            const float u2 = drawCentred();
            left = u1 * level * whiteScale;
            right = u2 * level * whiteScale;
            break;
        }

        case DataModelNoiseDevice::pink:
            processPink (level, left, right);
            break;

        default:
            // Both channels carry the same retro value.
            left = right = processRetro (level);
            break;
    }

    dcBlocker.process (left, right, context->dcBlockerCoefficient);
    outputLeft[0] = left;
    outputRight[0] = right;
}
} // namespace tarvex
