#pragma once

#include "TapeDelayLine.h"
#include "datamodel/CommittedValue.h"
#include "runtime/SynthDeviceBase.h"
#include "units/dsp/HilbertTransformer.h"
#include "units/dsp/StateVariableFilter.h"
#include "units/modtargets/SynthFrequencyModTarget.h"
#include "units/modtargets/SynthLinearModTarget.h"
#include "units/modtargets/SynthTimeRangeModTarget.h"

#include <cstdint>

namespace tarvex
{
class DataModelShiftDelayDevice;

// "Shift Dly": a stereo line read at a smoothed delay (0.1 s glide); each repeat is frequency
// shifted by a single-sideband shifter, low-passed at "hicut" and high-passed at "lowcut", and is
// both the wet signal and, through a soft saturator, the feedback, so every repeat shifts again.
class SynthShiftDelayDevice final : public SynthDeviceBase
{
public:
    static constexpr float maxDelaySeconds = 5.0f;

    explicit SynthShiftDelayDevice (DataModelShiftDelayDevice& device);

    void prepare (double engineRate) override;
    void resetState() override;
    void update() override;
    void process() override;

    int getLineLength() const noexcept { return line.getLength(); }

    // 2 tanh(v / 2) by the rational tanh: slope 1 at 0, about 2 for loud feedback.
    static float saturate (float v) noexcept;

    SynthDurationModTarget timeTarget;
    SynthGenericModTarget feedbackTarget;
    SynthGenericModTarget dryWetTarget;
    SynthFrequencyModTarget lowCutTarget;
    SynthFrequencyModTarget highCutTarget;
    SynthGenericModTarget shiftTarget;

private:
    StateVariableFilter highCutFilter; // low-pass, slots left and right
    StateVariableFilter lowCutFilter;  // high-pass, slots left and right
    HilbertTransformer hilbertLeft, hilbertRight;
    TapeDelayLine line;

    float delaySeconds = 0.0f;
    ParameterSmoother timeSmoother;
    ParameterSmoother feedbackSmoother;
    ParameterSmoother shiftSmoother;
    ParameterSmoother mixSmoother;

    float oscillatorPhase = 0.0f; // radians, 0 .. 2 pi

    const CommittedValue<bool>& on;
    const CommittedValue<std::int32_t>& stereoMode;
};
} // namespace tarvex
