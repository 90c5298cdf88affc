#pragma once

#include "SynthDynamicsDevice.h"

#include <cstdint>

namespace tarvex
{
class DataModelGateDevice;

// "Gate" and "Gate SC": a hard-knee downward expander. The detector (the second input when the
// type has two) rises at once and falls with a 50 ms time constant, in dB; at or above the
// threshold the gate opens and a hold counter starts, below it (once the hold has run out) the
// level is pushed down by (Q - 1) times its distance below the threshold. The resulting gain
// opens with the attack and closes with the release, and is mixed by the smoothed "on" x "drywet".
class SynthGateDevice final : public SynthDynamicsDevice
{
public:
    explicit SynthGateDevice (DataModelGateDevice& device);

    void resetState() override;
    void update() override;
    void process() override;

    // The detector's fall per sample: a 50 ms time constant.
    static float detectorReleaseCoefficient (double rate) noexcept;

    float getGainAttackCoefficient() const noexcept { return attackCoefficient; }
    float getGainReleaseCoefficient() const noexcept { return releaseCoefficient; }
    float getDetectorReleaseCoefficient() const noexcept { return detectorRelease; }
    int getHoldLength() const noexcept { return holdLength; }
    float getLevelEnvelopeDb() const noexcept { return levelEnvelopeDb; }
    float getGain() const noexcept { return gainEnvelope; }

private:
    float detectorRelease = 0.0f; // the detector's attack is instant
    std::int32_t holdLength = 0;

    float levelEnvelopeDb = -120.0f;
    float gainEnvelope = 0.0f;
    std::int32_t holdCounter = 0;

    const CommittedValue<float>& hold;
};
} // namespace tarvex
