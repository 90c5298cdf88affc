#pragma once

#include "DisplayTicker.h"
#include "FollowerPreFilter.h"
#include "datamodel/CommittedValue.h"
#include "runtime/SynthModSourceBase.h"
#include "units/dsp/AnalyticPeakDetector.h"
#include "units/dsp/CurveShape.h"
#include "units/dsp/TimeConstant.h"

#include <cstdint>
#include <limits>

namespace tarvex
{
class DataModelEnvelopeFollowerModSource;

// "Env Follow": the level of input port 0 (left + right) as modulation output 0. An optional
// 4-pole pre-filter narrows what the detector hears (and can be auditioned); the detector takes
// the peak, with "hqmode" of the analytic pair, so a steady sine reads ripple-free. The level
// moves in dB with attack, hold and release, and becomes 0..1 either through the dB window
// "dbFrom".."dbTo" ("dbmode") or back to linear after gain and offset, bent by the response curve.
class SynthEnvelopeFollowerModSource final : public SynthModSourceBase
{
public:
    // Its process touches only its own ports, targets and state, so that units of the class may
    // run as a group.
    static constexpr bool processesInGroups = true;

    static constexpr float silenceDecibels = -100.0f;
    static constexpr float restingLevel = -120.0f;

    explicit SynthEnvelopeFollowerModSource (DataModelEnvelopeFollowerModSource& source);

    void prepare (double engineRate) override;
    void resetState() override;
    void update() override;
    void process() override;

    // The one-pole coefficient of a time in seconds at a rate: exp(-0.99967 / (t x rate)), and
    // exactly 0 (an immediate step) for a time of 0 or less.
    static float timeCoefficient (float seconds, double rate) noexcept { return timeConstantCoefficient (seconds, rate); }

    // The process of several followers as one command. Each stage runs for every follower before
    // the next one starts, so that the long dependency chains of independent followers' filters
    // and logs overlap in the processor rather than running one after another. Every follower does
    // exactly the arithmetic of its own process.
    static void processEach (SynthUnitBase* const* units, size_t numUnits) noexcept;

    float getLevel() const noexcept { return level; }
    float getAttackCoefficient() const noexcept { return attack; }
    float getReleaseCoefficient() const noexcept { return release; }
    int getHoldLength() const noexcept { return holdLength; }
    int getDisplayStep() const noexcept { return display.getStep(); }
    const StateVariableFilter& getPreFilter() const noexcept { return preFilter.getFilter(); }

private:
    // The per-sample work for one combination of the settings that change its steps: pre-filter
    // or audition ("filtered"), "hqmode" and "dbmode", for one follower and for a run of them that
    // all take it. update() picks the path of the current settings, so a sample does not test them
    // again.
    using ProcessPath = void (*) (SynthEnvelopeFollowerModSource&) noexcept;
    using ProcessEachPath = void (*) (SynthUnitBase* const*, size_t) noexcept;

    struct Path
    {
        ProcessPath one;
        ProcessEachPath each;
    };

    template <bool filtered, bool analytic, bool decibels>
    static void processPath (SynthEnvelopeFollowerModSource& follower) noexcept;

    template <bool filtered, bool analytic, bool decibels>
    static void processEachPath (SynthUnitBase* const* units, size_t numUnits) noexcept;

    static const Path& choosePath (bool filtered, bool analytic, bool decibels) noexcept;

    template <bool filtered, bool analytic, bool decibels>
    void processSample() noexcept;

    // The stages of a sample besides the filter, the detector and the dB conversion: the input
    // taken from the port, and the level's move with the output it gives.
    float takeInput() noexcept;

    template <bool decibels>
    void follow (float x) noexcept;

    float filter (float a) noexcept;

    template <bool analytic>
    float detect (float a) noexcept;

    template <bool decibels>
    float inputDecibels (float detected) const noexcept;

    float windowPosition() const noexcept;

    template <bool decibels>
    float shapedOutput() const noexcept;

    DataModelEnvelopeFollowerModSource& document;
    const CommittedValue<float>& preFilterFrequencyValue;

    float level = restingLevel; // E, dB
    // The output of the level last shaped: between updates it depends on the level alone, which
    // often rests (held at full scale, or clamped to a window end).
    float shapedLevel = std::numeric_limits<float>::quiet_NaN(), shapedLevelOutput = 0.0f;
    float attack = 0.0f, release = 0.0f;
    float inputGain = 0.5f, offset = 0.0f, dbFrom = -48.0f, dbTo = 0.0f;
    std::int32_t holdLength = 0, holdCounter = 0;
    DisplayTicker display;
    bool highQuality = true, decibelMode = false;
    const Path* path = &choosePath (false, true, false); // the settings above and the pre-filter's

    ParameterSmoother preFilterFrequency;
    FollowerPreFilter preFilter;
    AnalyticPeakDetector detector;
    CurveShape curve;
};
} // namespace tarvex
