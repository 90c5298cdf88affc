#include "SynthCompressorDevice.h"

#include "catalogue/dynamics/DataModelCompressorDevice.h"
#include "runtime/EngineContext.h"
#include "runtime/SanitisedInput.h"
#include "runtime/VoiceContext.h"
#include "units/DirectProcessCommand.h"
#include "units/dynamics/SideChainInput.h"

#include <cmath>

namespace tarvex
{
SynthCompressorDevice::SynthCompressorDevice (DataModelCompressorDevice& device)
    : SynthDeviceBase (device, device.portMeters),
      dryWet (*this, device.getDryWet()),
      threshold (*this, device.getThreshold()),
      detectorLeft (&inputLeft[(size_t) detectorPort (device)]),
      detectorRight (&inputRight[(size_t) detectorPort (device)]),
      wetSmoother (0, nullptr),
      makeUpSmoother (1, &makeUpTarget, 0.0f),
      thresholdSmoother (1, &threshold.value, threshold.value),
      ratioSmoother (1, &ratioValue, 1.0f),
      meterWriter (device.meters),
      on (device.getOn().committedValue),
      detectorMode (device.getDetectorMode().committedValue),
      attack (device.getAttack().committedValue),
      release (device.getRelease().committedValue),
      ratio (device.getRatio().committedValue),
      autoMakeUp (device.getAutoMakeUp().committedValue),
      makeUpGainDb (device.getMakeUpGain().committedValue)
{
    addSmoother (wetSmoother);
    addSmoother (makeUpSmoother);
    addSmoother (thresholdSmoother);
    addSmoother (ratioSmoother);
    installDirectProcessCommand (*this);
}

void SynthCompressorDevice::resetState()
{
    gainReductionDb = 0.0f;
    levelEnvelope = 0.0f;
    detector.reset();
}

void SynthCompressorDevice::update()
{
    const double rate = context->engineRate;
    attackCoefficient = dynamicsTimeCoefficient (attack.get(), rate);
    releaseCoefficient = dynamicsTimeCoefficient (release.get(), rate);
    manualMakeUp = dynamicsGainFromDb (makeUpGainDb);
    ratioValue = ratio;

    meterWriter.update (voiceContext == nullptr || voiceContext->isDisplayedVoice);
}

void SynthCompressorDevice::process()
{
    const float w = wetSmoother.stepTowards (on ? dryWet.value : 0.0f);
    const float t = thresholdSmoother.step();
    const float q = ratioSmoother.step();

    const float x = detectorInput (*detectorLeft, *detectorRight);
    const float m = detector.process (x);

    if (detectorMode == DataModelCompressorDevice::alternative)
    {
        const float k = m > levelEnvelope ? attackCoefficient : releaseCoefficient;
        levelEnvelope = std::max ((levelEnvelope - m) * k + m, 0.0f);

        const float level = dynamicsLevelToDb (levelEnvelope);
        gainReductionDb = (level > t ? (level - t) / q + t : level) - level;
    }
    else
    {
        const float level = dynamicsLevelToDb (m);
        const float u = level > t ? (level - t) / q + t - level : 0.0f;
        const float k = u >= gainReductionDb ? releaseCoefficient : attackCoefficient;
        gainReductionDb = (gainReductionDb - u) * k + u;
    }

    // Half the reduction a 0 dBFS level would get.
    const float automatic = autoMakeUp ? dynamicsGainFromDb ((t / q - t) * 0.5f) : 1.0f;
    makeUpTarget = automatic * manualMakeUp;
    const float makeUp = makeUpSmoother.step();

    const float v = dynamicsGainFromDb (gainReductionDb);
    const float total = makeUp * v;

    // The signal itself too, so that what arrives damaged leaves as silence.
    const float inLeft = sanitiseInputSample (inputLeft[0]);
    const float inRight = sanitiseInputSample (inputRight[0]);
    outputLeft[0] = inLeft + w * (inLeft * total - inLeft);
    outputRight[0] = inRight + w * (inRight * total - inRight);

    meterWriter.record (t, v, x, (inLeft + inRight) * total * 0.5f);

    inputLeft[0] = inputRight[0] = 0.0f;
    inputLeft[1] = inputRight[1] = 0.0f;
}
} // namespace tarvex
