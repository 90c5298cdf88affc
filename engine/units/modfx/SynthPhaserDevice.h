#pragma once

#include "datamodel/CommittedValue.h"
#include "runtime/SynthDeviceBase.h"
#include "units/modtargets/SynthFrequencyModTarget.h"
#include "units/modtargets/SynthLinearModTarget.h"

#include <array>
#include <cstdint>

namespace tarvex
{
class DataModelPhaserDevice;

// "Phaser": per channel the input plus B times the last output runs through "numstages" first-order
// all-passes y = s - k v, s = k y + v with k = (1 - x) / (1 + x), x = pi F / rate (no pre-warping,
// so a cutoff above rate / pi gives a negative k); the result is added to the dry input, scaled by
// the smoothed "on" x "drywet". B glides to -0.9 x "feedback".
class SynthPhaserDevice final : public SynthDeviceBase
{
public:
    static constexpr int maxStages = 6;

    explicit SynthPhaserDevice (DataModelPhaserDevice& device);

    void resetState() override;
    void process() override;

    SynthGenericModTarget dryWet;
    SynthFrequencyModTarget cutoff;
    SynthGenericModTarget feedback;

private:
    struct AllPassStage
    {
        float coefficient = 0.0f;
        float state = 0.0f;

        float process (float k, float v) noexcept
        {
            coefficient = k;
            const float y = state - k * v;
            state = k * y + v;
            return y;
        }
    };

    std::array<AllPassStage, maxStages> leftStages {}, rightStages {};

    ParameterSmoother cutoffSmoother;
    ParameterSmoother feedbackSmoother; // -0.9 x "feedback"
    ParameterSmoother wetSmoother;      // "on" x "drywet"

    float feedbackLeft = 0.0f, feedbackRight = 0.0f;

    const CommittedValue<bool>& on;
    const CommittedValue<std::int32_t>& numStages;
};
} // namespace tarvex
