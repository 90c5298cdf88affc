/*
 * Runs the gate per sample on the shared dynamics base: a dB level envelope with an instant rise,
 * a hold counter, then a linear gain envelope that the base mixes in. update sets the coefficients
 * and the hold length and must run before process.
 */
#include "SynthGateDevice.h"

#include "catalogue/dynamics/DataModelGateDevice.h"
#include "runtime/EngineContext.h"
#include "units/DirectProcessCommand.h"

#include <algorithm>
#include <cmath>

namespace tarvex
{
SynthGateDevice::SynthGateDevice (DataModelGateDevice& device)
    : SynthDynamicsDevice (device),
      hold (device.getHold().committedValue)
{
    installDirectProcessCommand (*this);
}

float SynthGateDevice::detectorReleaseCoefficient (double rate) noexcept
{
    // 19.9934... is 20 x the 0.99967 of the dynamics time constants, that is 1 / 0.05 s; at 48 kHz
    // this gives about 0.99958.
    return rate > 0.0 ? static_cast<float> (std::exp (-19.99344651833855 / rate)) : 0.0f;
}

void SynthGateDevice::resetState()
{
    SynthDynamicsDevice::resetState();
    levelEnvelopeDb = -100.0f;
    gainEnvelope = 0.0f;
    holdCounter = 0;
}

void SynthGateDevice::update()
{
    updateControls();
    detectorRelease = detectorReleaseCoefficient (context->engineRate);
    // Hold in seconds to samples, e.g. 0.01 s at 48 kHz gives 480.
    holdLength = std::max (0, juce::roundToInt (hold.get() * context->engineRateFloat));
}

void SynthGateDevice::process()
{
    const auto s = beginSample();
    const float t = s.thresholdDb;
    // The peak is capped at 1, so the envelope never goes above 0 dB.
    const float level = dynamicsLevelToDb (std::min (1.0f, s.peak));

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
        u = dynamicsGainFromDb ((levelEnvelopeDb - t) * s.ratio + t - levelEnvelopeDb);

    const float k = u > gainEnvelope ? attackCoefficient : releaseCoefficient;
    gainEnvelope = (gainEnvelope - u) * k + u;

    endSample (s, gainEnvelope, gainEnvelope);
}
} // namespace tarvex
