/*
 * Runs the phaser one stereo sample at a time. k comes from the smoothed cutoff, and the input
 * plus the scaled previous chain output passes through the first numStages all-passes. That chain
 * output is both stored as the next sample's feedback and added to the undelayed dry input, scaled
 * by the wet amount.
 */
#include "SynthPhaserDevice.h"

#include "catalogue/modfx/DataModelPhaserDevice.h"
#include "runtime/EngineContext.h"

#include <algorithm>

namespace tarvex
{
SynthPhaserDevice::SynthPhaserDevice (DataModelPhaserDevice& device)
    : SynthDeviceBase (device, device.portMeters),
      dryWet (*this, device.getDryWet()),
      cutoff (*this, device.getCutoff()),
      feedback (*this, device.getFeedback()),
      cutoffSmoother (0, &cutoff.value, cutoff.value),
      feedbackSmoother (0, nullptr, 0.0f),
      wetSmoother (0, nullptr, 0.0f),
      on (device.getOn().committedValue),
      numStages (device.getNumStages().committedValue)
{
    addSmoother (cutoffSmoother);
    addSmoother (feedbackSmoother);
    addSmoother (wetSmoother);
}

void SynthPhaserDevice::resetState()
{
    leftStages = {};
    rightStages = {};
    feedbackLeft = feedbackRight = 0.0f;
}

void SynthPhaserDevice::process()
{
    const float wet = wetSmoother.stepTowards (on ? dryWet.value : 0.0f);
    const float cutoffHz = cutoffSmoother.step();
    const float loopGain = feedbackSmoother.stepTowards (-0.9f * feedback.value);

    const float x = cutoffHz * context->inverseEngineRateFloat * juce::MathConstants<float>::pi;
    // 1 kHz at 48 kHz gives x ≈ 0.0654 and k ≈ 0.877.
    const float k = (1.0f - x) / (1.0f + x);

    const float inLeft = inputLeft[0];
    const float inRight = inputRight[0];
    float left = inLeft + loopGain * feedbackLeft;
    float right = inRight + loopGain * feedbackRight;

    // The count is read as the loop runs; it never reaches past the stages there are.
    for (int i = 0; i < std::min ((int) numStages, maxStages); ++i)
    {
        // Stages beyond the current count are skipped and keep their state, so they resume from it
        // if the count rises.
        left = leftStages[(size_t) i].process (k, left);
        right = rightStages[(size_t) i].process (k, right);
    }

    feedbackLeft = left;
    feedbackRight = right;

    // The dry input keeps full gain whatever the wet amount.
    outputLeft[0] = inLeft + wet * left;
    outputRight[0] = inRight + wet * right;
    inputLeft[0] = 0.0f;
    inputRight[0] = 0.0f;
}
} // namespace tarvex
