#pragma once

#include "DisplayTicker.h"
#include "FollowerPreFilter.h"
#include "runtime/ParameterSmoother.h"
#include "runtime/SynthModSourceBase.h"
#include "units/dsp/AnalyticPeakDetector.h"
#include "units/dsp/CurveShape.h"

namespace tarvex
{
class DataModelTransientFollowerModSource;

// "Transient": the level of input port 0 (left + right), optionally through a 4-pole pre-filter,
// followed in dB by two envelopes with the same 100 ms release: a fast one with an instant attack
// and a slow one with the "atktime" attack. Their difference rises when the level jumps and falls
// back while it holds; scaled, offset, clamped to 0..1 and bent by the response curve it is
// modulation output 0. Longer attacks give larger differences, so the scale shrinks with them.
class SynthTransientFollowerModSource final : public SynthModSourceBase
{
public:
    static constexpr float silenceDecibels = -100.0f;
    static constexpr float restingLevel = -120.0f;

    explicit SynthTransientFollowerModSource (DataModelTransientFollowerModSource& source);

    void prepare (double engineRate) override;
    void resetState() override;
    void update() override;
    void process() override;

    // The output scale of an attack time in seconds and a gain in dB.
    static float outputScale (float attackSeconds, float gainDecibels) noexcept;

    float getFastEnvelope() const noexcept { return envFast; }
    float getSlowEnvelope() const noexcept { return envSlow; }
    float getAttackCoefficient() const noexcept { return attackCoefficient; }
    float getReleaseCoefficient() const noexcept { return releaseCoefficient; }
    float getScaleTarget() const noexcept { return scaleTarget; }
    int getDisplayStep() const noexcept { return display.getStep(); }

private:
    DataModelTransientFollowerModSource& document;

    float envFast = restingLevel, envSlow = restingLevel; // dB
    float attackCoefficient = 0.0f, releaseCoefficient = 0.0f;
    DisplayTicker display;

    float scaleTarget = 0.0f, offsetTarget = 0.0f, cutoffTarget = 1000.0f;
    ParameterSmoother scale { 0, &scaleTarget };
    ParameterSmoother offset { 0, &offsetTarget };
    ParameterSmoother cutoff { 2, &cutoffTarget, 1000.0f };

    float peak = 0.0f; // the largest output since the last display write
    FollowerPreFilter preFilter;
    AnalyticPeakDetector detector;
    CurveShape response;
};
} // namespace tarvex
