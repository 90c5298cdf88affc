/*
 * Per sample, turns the base's detected peak into a gain reduction in dB by one of two detector
 * modes and hands the base's mix the gain make-up x reduction. update must run each block before
 * process, so that the manual make-up and the base's coefficients are current.
 */
#include "SynthCompressorDevice.h"

#include "catalogue/dynamics/DataModelCompressorDevice.h"
#include "units/DirectProcessCommand.h"

#include <algorithm>

namespace tarvex
{
SynthCompressorDevice::SynthCompressorDevice (DataModelCompressorDevice& device)
    : SynthDynamicsDevice (device),
      makeUpSmoother (1, &makeUpTarget, 0.0f),
      detectorMode (device.getDetectorMode().committedValue),
      autoMakeUp (device.getAutoMakeUp().committedValue),
      makeUpGainDb (device.getMakeUpGain().committedValue)
{
    addSmoother (makeUpSmoother);
    installDirectProcessCommand (*this);
}

void SynthCompressorDevice::resetState()
{
    SynthDynamicsDevice::resetState();
    gainReductionDb = 0.0f;
    levelEnvelope = 0.0f;
}

void SynthCompressorDevice::update()
{
    updateControls();
    manualMakeUp = dynamicsGainFromDb (makeUpGainDb);
}

void SynthCompressorDevice::process()
{
    const auto s = beginSample();
    const float t = s.thresholdDb;
    const float q = s.ratio;

    if (detectorMode == DataModelCompressorDevice::alternative)
    {
        const float k = s.peak > levelEnvelope ? attackCoefficient : releaseCoefficient;
        // One-pole on the linear peak: a coefficient of 0 jumps straight to the peak, and the max
        // keeps the envelope at or above 0.
        levelEnvelope = std::max ((levelEnvelope - s.peak) * k + s.peak, 0.0f);

        const float level = dynamicsLevelToDb (levelEnvelope);
        // E.g. t = -20, q = 4, level = -8: 12 / 4 - 20 = -17, so the reduction is -9 dB.
        gainReductionDb = (level > t ? (level - t) / q + t : level) - level;
    }
    else
    {
        const float level = dynamicsLevelToDb (s.peak);
        const float u = level > t ? (level - t) / q + t - level : 0.0f;
        // A target at or above the current reduction means less reduction, so the release applies.
        const float k = u >= gainReductionDb ? releaseCoefficient : attackCoefficient;
        gainReductionDb = (gainReductionDb - u) * k + u;
    }

    // Half the reduction a 0 dBFS level would get.
    const float automatic = autoMakeUp ? dynamicsGainFromDb ((t / q - t) * 0.5f) : 1.0f;
    // E.g. t = -20, q = 4: (-5 + 20) x 0.5 = 7.5 dB of automatic make-up.
    makeUpTarget = automatic * manualMakeUp;
    const float makeUp = makeUpSmoother.step();

    const float v = dynamicsGainFromDb (gainReductionDb);
    // The meters get the reduction without the make-up.
    endSample (s, makeUp * v, v);
}
} // namespace tarvex
