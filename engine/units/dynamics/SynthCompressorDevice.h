#pragma once

#include "SynthDynamicsDevice.h"

#include <cstdint>

namespace tarvex
{
class DataModelCompressorDevice;

// "Comp" and "Comp SC": a hard-knee downward compressor. The detector (the second input when the
// type has two) gives the peak level m; "opmode" 0 smooths the gain reduction G in dB with the
// attack while it deepens and the release while it recovers, "opmode" 1 smooths m itself and
// derives G from it. The output is the dry input mixed with input x M x 10^(G/20) by the smoothed
// "on" x "drywet", M the smoothed make-up: the automatic half of the reduction at 0 dBFS times the
// manual gain.
class SynthCompressorDevice final : public SynthDynamicsDevice
{
public:
    explicit SynthCompressorDevice (DataModelCompressorDevice& device);

    void resetState() override;
    void update() override;
    void process() override;

    float getAttackCoefficient() const noexcept { return attackCoefficient; }
    float getReleaseCoefficient() const noexcept { return releaseCoefficient; }
    float getGainReductionDb() const noexcept { return gainReductionDb; }

private:
    ParameterSmoother makeUpSmoother; // automatic x manual make-up, speed 1

    float makeUpTarget = 0.0f;
    float gainReductionDb = -120.0f;
    float levelEnvelope = 0.0f;
    float manualMakeUp = 1.0f;

    const CommittedValue<std::int32_t>& detectorMode;
    const CommittedValue<bool>& autoMakeUp;
    const CommittedValue<float>& makeUpGainDb;
};
} // namespace tarvex
