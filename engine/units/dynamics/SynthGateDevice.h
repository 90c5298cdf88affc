#pragma once

#include "AnalyticPeakDetector.h"
#include "DynamicsMeterWriter.h"
#include "datamodel/CommittedValue.h"
#include "runtime/SynthDeviceBase.h"
#include "units/modtargets/SynthLinearModTarget.h"

#include <cstdint>

namespace tarvex
{
class DataModelGateDevice;

// "Gate" and "Gate SC": a hard-knee downward expander. The detector (the second input when the
// type has two) rises at once and falls with a 50 ms time constant, in dB; at or above the
// threshold the gate opens and a hold counter starts, below it (once the hold has run out) the
// level is pushed down by (Q - 1) times its distance below the threshold. The resulting gain
// opens with the attack and closes with the release, and is mixed by the smoothed "on" x "drywet".
class SynthGateDevice final : public SynthDeviceBase
{
public:
    explicit SynthGateDevice (DataModelGateDevice& device);

    void resetState() override;
    void update() override;
    void process() override;

    // The detector's fall per sample: a 50 ms time constant.
    static float detectorReleaseCoefficient (double rate) noexcept;

    float getGainAttackCoefficient() const noexcept { return gainAttackCoefficient; }
    float getGainReleaseCoefficient() const noexcept { return gainReleaseCoefficient; }
    float getDetectorReleaseCoefficient() const noexcept { return detectorRelease; }
    int getHoldLength() const noexcept { return holdLength; }
    float getLevelEnvelopeDb() const noexcept { return levelEnvelopeDb; }
    float getGain() const noexcept { return gainEnvelope; }

    SynthGenericModTarget dryWet;
    SynthGenericModTarget threshold;

private:
    const float* const detectorLeft;
    const float* const detectorRight;

    ParameterSmoother wetSmoother;       // "on" x "drywet", speed 0
    ParameterSmoother thresholdSmoother; // dB, speed 1
    ParameterSmoother ratioSmoother;     // speed 1

    float ratioValue = 1.0f;
    float detectorRelease = 0.0f; // the detector's attack is instant
    float gainAttackCoefficient = 0.0f;
    float gainReleaseCoefficient = 0.0f;
    std::int32_t holdLength = 0;

    float levelEnvelopeDb = -120.0f;
    float gainEnvelope = 0.0f;
    std::int32_t holdCounter = 0;

    DynamicsMeterWriter meterWriter;
    AnalyticPeakDetector detector;

    const CommittedValue<bool>& on;
    const CommittedValue<float>& attack;
    const CommittedValue<float>& release;
    const CommittedValue<float>& hold;
    const CommittedValue<float>& ratio;
};
} // namespace tarvex
