#pragma once

#include "datamodel/CommittedValue.h"
#include "runtime/SynthDeviceBase.h"
#include "units/dsp/SingleSampleLadderFilter.h"
#include "units/dsp/StateVariableFilter.h"
#include "units/modtargets/SynthFrequencyModTarget.h"
#include "units/modtargets/SynthLinearModTarget.h"

#include <array>
#include <cstdint>

namespace tarvex
{
class DataModelMultimodeFilterDevice;

// "Multi Filter": per sample, the state-variable filter (one stage for 12 dB, two cascaded stages at
// half the resonance each for 24 dB) or one ladder per channel, with cutoff, resonance
// q x 9.293 + 0.707 (the ladder takes q itself) and ladder drive 1 + 10 x drive set every sample,
// mixed with the input by the speed-0 smoothed "on" x "drywet". A type outside the list passes the
// input. The type is gated, so it changes only in silence: the block update that sees a new type
// (or rate) sets it up and clears every filter state, without allocating.
class SynthMultimodeFilterDevice final : public SynthDeviceBase
{
public:
    explicit SynthMultimodeFilterDevice (DataModelMultimodeFilterDevice& device);

    void prepare (double engineRate) override;
    void resetState() override;
    void update() override;
    void process() override;

    // The state-variable resonance of a "q" value (per stage at 24 dB it is half of it).
    static float resonanceForQ (float q) noexcept { return q * 9.293f + 0.707f; }

    SynthFrequencyModTarget cutoff;
    SynthGenericModTarget q;
    SynthGenericModTarget drive;
    SynthGenericModTarget dryWet;

private:
    enum class Engine
    {
        none,
        stateVariable,
        ladder
    };

    struct Response
    {
        Engine engine = Engine::none;
        int outputType = StateVariableFilter::lowPass; // state-variable types
        bool twoStages = false;                        // state-variable types
        juce::dsp::LadderFilterMode ladderMode = juce::dsp::LadderFilterMode::LPF12;
    };

    static Response responseOf (int filterType) noexcept;

    void applyType() noexcept;
    void clearFilters() noexcept;
    void setLadders (float cutoffHz, float resonance, float driveAmount) noexcept;

    StateVariableFilter stateVariable; // slots: left stage 1, left stage 2, right stage 1, right stage 2
    std::array<SingleSampleLadderFilter, 2> ladders; // left, right

    // What the ladders were last given; their setters run only on a change (the drive's costs two
    // powers), which gives the same filter as setting them every sample.
    struct LadderSettings
    {
        float cutoffHz = -1.0f, resonance = -1.0f, drive = -1.0f;
    };

    LadderSettings ladderSettings;
    ParameterSmoother wetSmoother;

    std::int32_t filterType = 0;
    double filterRate = 0.0;
    Response response;
    bool primed = false;

    const CommittedValue<bool>& on;
    const CommittedValue<std::int32_t>& filterTypeValue;
};
} // namespace tarvex
