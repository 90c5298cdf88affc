#include "SynthGateDevice.h"

#include "catalogue/dynamics/DataModelGateDevice.h"
#include "runtime/EngineContext.h"
#include "runtime/SanitisedInput.h"
#include "runtime/VoiceContext.h"
#include "units/DirectProcessCommand.h"
#include "units/dynamics/SideChainInput.h"

#include <cmath>

namespace tarvex
{
SynthGateDevice::SynthGateDevice (DataModelGateDevice& device)
    : SynthDeviceBase (device, device.portMeters),
      dryWet (*this, device.getDryWet()),
      threshold (*this, device.getThreshold()),
      detectorLeft (&inputLeft[(size_t) detectorPort (device)]),
      detectorRight (&inputRight[(size_t) detectorPort (device)]),
      wetSmoother (0, nullptr),
      thresholdSmoother (1, &threshold.value, threshold.value),
      ratioSmoother (1, &ratioValue, 1.0f),
      meterWriter (device.meters),
      on (device.getOn().committedValue),
      attack (device.getAttack().committedValue),
      release (device.getRelease().committedValue),
      hold (device.getHold().committedValue),
      ratio (device.getRatio().committedValue)
{
    addSmoother (wetSmoother);
    addSmoother (thresholdSmoother);
    addSmoother (ratioSmoother);
    installDirectProcessCommand (*this);
}

float SynthGateDevice::detectorReleaseCoefficient (double rate) noexcept
{
    return rate > 0.0 ? static_cast<float> (std::exp (-19.99344651833855 / rate)) : 0.0f;
}

void SynthGateDevice::resetState()
{
    levelEnvelopeDb = -100.0f;
    gainEnvelope = 0.0f;
    holdCounter = 0;
    detector.reset();
}

void SynthGateDevice::update()
{
    const double rate = context->engineRate;
    detectorRelease = detectorReleaseCoefficient (rate);
    gainAttackCoefficient = dynamicsTimeCoefficient (attack.get(), rate);
    gainReleaseCoefficient = dynamicsTimeCoefficient (release.get(), rate);
    holdLength = std::max (0, juce::roundToInt (hold.get() * context->engineRateFloat));
    ratioValue = ratio;

    meterWriter.update (voiceContext == nullptr || voiceContext->isDisplayedVoice);
}

void SynthGateDevice::process()
{
    const float w = wetSmoother.stepTowards (on ? dryWet.value : 0.0f);
    const float t = thresholdSmoother.step();
    const float q = ratioSmoother.step();

    const float x = detectorInput (*detectorLeft, *detectorRight);
    const float level = dynamicsLevelToDb (std::min (1.0f, detector.process (x)));

    if (level > levelEnvelopeDb)
        levelEnvelopeDb = level;
    else
        levelEnvelopeDb = (levelEnvelopeDb - level) * detectorRelease + level;

    float u = 1.0f;

    if (levelEnvelopeDb >= t)
        holdCounter = holdLength;
    else if (holdCounter > 0)
        --holdCounter;
    else
        u = dynamicsGainFromDb ((levelEnvelopeDb - t) * q + t - levelEnvelopeDb);

    const float k = u > gainEnvelope ? gainAttackCoefficient : gainReleaseCoefficient;
    gainEnvelope = (gainEnvelope - u) * k + u;

    // The signal itself too, so that what arrives damaged leaves as silence.
    const float inLeft = sanitiseInputSample (inputLeft[0]);
    const float inRight = sanitiseInputSample (inputRight[0]);
    outputLeft[0] = inLeft + w * (inLeft * gainEnvelope - inLeft);
    outputRight[0] = inRight + w * (inRight * gainEnvelope - inRight);

    meterWriter.record (t, gainEnvelope, x, (inLeft + inRight) * gainEnvelope * 0.5f);

    inputLeft[0] = inputRight[0] = 0.0f;
    inputLeft[1] = inputRight[1] = 0.0f;
}
} // namespace tarvex
