/*
 * Shifts every frequency in each channel by a fixed number of hertz. On each sample the three
 * smoothers advance, and the Hilbert pair of the input plus the last sample's feedback is mixed
 * with the oscillator's cos and sin. The result is stored as the next feedback and crossfaded with
 * the dry input, then the phase advances. resetState clears the transformers, the feedback and the
 * phase.
 */
#include "SynthFrequencyShifterDevice.h"

#include "catalogue/pitch/DataModelFrequencyShifterDevice.h"
#include "runtime/EngineContext.h"

#include <cmath>

namespace tarvex
{
namespace
{
constexpr float twoPi = 6.2831855f;
constexpr float feedbackScale = 0.8f; // keeps the loop gain below 1 at full feedback
} // namespace

SynthFrequencyShifterDevice::SynthFrequencyShifterDevice (DataModelFrequencyShifterDevice& device)
    : SynthDeviceBase (device, device.portMeters),
      shift (*this, device.getShift()),
      feedback (*this, device.getFeedback()),
      dryWet (*this, device.getDryWet()),
      wetSmoother (0, nullptr, dryWet.value),
      shiftSmoother (0, &shift.value, shift.value),
      feedbackSmoother (0, nullptr, feedback.value),
      on (device.getOn().committedValue),
      stereoSpread (device.getStereoSpread().committedValue)
{
    addSmoother (wetSmoother);
    addSmoother (shiftSmoother);
    addSmoother (feedbackSmoother);
}

void SynthFrequencyShifterDevice::resetState()
{
    hilbertLeft.reset();
    hilbertRight.reset();
    feedbackLeft = feedbackRight = 0.0f;
    phase = 0.0f;
}

void SynthFrequencyShifterDevice::process()
{
    const float w = wetSmoother.stepTowards (on ? dryWet.value : 0.0f);
    const float f = feedbackSmoother.stepTowards (feedbackScale * feedback.value);
    const float s = shiftSmoother.step();

    const float sinLeft = std::sin (phase);
    const float cosLeft = std::cos (phase);
    const bool mirrored = stereoSpread != 0;
    // Because sin(2π − φ) = −sin φ and cos(2π − φ) = cos φ, the right channel computes a cos φ − b
    // sin φ.
    const float sinRight = mirrored ? std::sin (twoPi - phase) : sinLeft;
    const float cosRight = mirrored ? std::cos (twoPi - phase) : cosLeft;

    const float inLeft = inputLeft[0];
    const float inRight = inputRight[0];

    float aLeft, bLeft, aRight, bRight;
    // The feedback comes from the previous sample's output, so the loop is always one sample long.
    hilbertLeft.processSample (inLeft + feedbackLeft, aLeft, bLeft);
    hilbertRight.processSample (inRight + feedbackRight, aRight, bRight);

    const float left = aLeft * cosLeft + bLeft * sinLeft;
    const float right = aRight * cosRight + bRight * sinRight;
    feedbackLeft = f * left;
    feedbackRight = f * right;

    outputLeft[0] = inLeft + w * (left - inLeft);
    outputRight[0] = inRight + w * (right - inRight);
    inputLeft[0] = 0.0f;
    inputRight[0] = 0.0f;

    // At 48 kHz, a 100 Hz shift adds 0.0131 rad per sample. A single correction per sample keeps
    // the phase in [0, 2π) as long as the shift magnitude stays below the rate.
    phase += s * context->inverseEngineRateFloat * twoPi;
    if (phase >= twoPi)
        phase -= twoPi;
    else if (phase < 0.0f)
        phase += twoPi;
}
} // namespace tarvex
