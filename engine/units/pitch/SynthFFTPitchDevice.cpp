/*
 * Pitch-shifts a stereo pair with two phase-vocoder shifters, one per channel or one for mid and
 * one for side. The constructor prepares both at 44.1 kHz, so process has working shifters from
 * the start. update re-prepares them when the engine rate or "quality" changes, and once a rate is
 * recorded, resetState re-prepares them with the same settings.
 */
#include "SynthFFTPitchDevice.h"

#include "catalogue/pitch/DataModelFFTPitchDevice.h"
#include "runtime/EngineContext.h"

#include <cmath>

namespace tarvex
{
namespace
{
constexpr int largestFrame = 2048;
} // namespace

SynthFFTPitchDevice::SynthFFTPitchDevice (DataModelFFTPitchDevice& device)
    : SynthDeviceBase (device, device.portMeters),
      pitch (*this, device.getPitch()),
      dryWet (*this, device.getDryWet()),
      wetSmoother (0, nullptr, dryWet.value),
      shifters { PhaseVocoderPitchShifter (largestFrame), PhaseVocoderPitchShifter (largestFrame) },
      on (device.getOn().committedValue),
      quality (device.getQuality().committedValue),
      midSide (device.getMidSide().committedValue)
{
    addSmoother (wetSmoother);

    for (auto& shifter : shifters)
        shifter.prepare (44100.0, 1024, 4);
}

void SynthFFTPitchDevice::prepareShifters() noexcept
{
    const bool high = preparedQuality != 0;
    for (auto& shifter : shifters)
        shifter.prepare (preparedRate, high ? 2048 : 1024, high ? 8 : 4);
}

void SynthFFTPitchDevice::resetState()
{
    if (preparedRate > 0.0)
        prepareShifters();
}

void SynthFFTPitchDevice::update()
{
    const double rate = context->engineRate;
    const int q = quality;

    // Comparing against the stored values limits re-preparation to actual changes.
    if (rate != preparedRate || q != preparedQuality)
    {
        preparedRate = rate;
        preparedQuality = q;
        prepareShifters();
    }
}

void SynthFFTPitchDevice::process()
{
    const float w = wetSmoother.stepTowards (on ? dryWet.value : 0.0f);
    // Converts semitones to a ratio: 12 gives 2, −12 gives 0.5.
    const float ratio = std::exp2 (pitch.value * 0.083333336f);

    const float inLeft = inputLeft[0];
    const float inRight = inputRight[0];
    float left, right;

    if (midSide)
    {
        const float mid = shifters[0].process (ratio, (inLeft + inRight) * midSideScale);
        const float side = shifters[1].process (ratio, (inLeft - inRight) * midSideScale);
        // Scaling on both sides restores the level: (mid + side) × 0.708 = 2 × 0.708² × left ≈
        // 1.002 × left.
        left = (mid + side) * midSideScale;
        right = (mid - side) * midSideScale;
    }
    else
    {
        left = shifters[0].process (ratio, inLeft);
        right = shifters[1].process (ratio, inRight);
    }

    // w = 0 gives the dry input and w = 1 the shifted signal.
    outputLeft[0] = inLeft + w * (left - inLeft);
    outputRight[0] = inRight + w * (right - inRight);
    inputLeft[0] = 0.0f;
    inputRight[0] = 0.0f;
}
} // namespace tarvex
