#pragma once

#include "TapeDelayLine.h"
#include "datamodel/CommittedValue.h"
#include "runtime/SynthDeviceBase.h"
#include "units/dsp/SingleSampleLadderFilter.h"
#include "units/dsp/StateVariableFilter.h"
#include "units/modtargets/SynthFrequencyModTarget.h"
#include "units/modtargets/SynthLinearModTarget.h"
#include "units/modtargets/SynthTimeRangeModTarget.h"

#include <cstdint>

namespace tarvex
{
class DataModelTapeDelayDevice;

// "Tape Dly": a stereo line read at a smoothed delay (0.1 s glide, so time changes bend the pitch
// like tape), the read passing the "filtertpe" filter; the filtered repeat is the wet signal and,
// through tanh, the feedback.
class SynthTapeDelayDevice final : public SynthDeviceBase
{
public:
    static constexpr float maxDelaySeconds = 5.0f;

    explicit SynthTapeDelayDevice (DataModelTapeDelayDevice& device);

    void prepare (double engineRate) override;
    void resetState() override;
    void update() override;
    void process() override;

    int getLineLength() const noexcept { return line.getLength(); }

    // The state-variable resonance of the 12 dB types; the 24 dB types run two stages at half.
    static float resonanceForQ (float q) noexcept { return q * 2.293f + 0.707f; }

    SynthDurationModTarget timeTarget;
    SynthGenericModTarget feedbackTarget;
    SynthGenericModTarget dryWetTarget;
    SynthFrequencyModTarget cutoffTarget;
    SynthGenericModTarget qTarget;
    SynthGenericModTarget driveTarget;

    // Public for inspection; owned by the unit.
    StateVariableFilter filter; // slots 0, 1: left stages; 2, 3: right stages
    SingleSampleLadderFilter ladderLeft, ladderRight;

private:
    void filterRepeat (float& left, float& right) noexcept;

    TapeDelayLine line;
    double sampleRate = 0.0;

    float delaySeconds = 0.0f;
    ParameterSmoother timeSmoother;
    ParameterSmoother feedbackSmoother;
    ParameterSmoother mixSmoother;

    int filterType = 0;
    bool filterOn = false;
    bool filterResetPending = true;
    bool needsFilterSetup = true;

    const CommittedValue<bool>& on;
    const CommittedValue<std::int32_t>& stereoMode;
    const CommittedValue<std::int32_t>& committedFilterType;
};
} // namespace tarvex
