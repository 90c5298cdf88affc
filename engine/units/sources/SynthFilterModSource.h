#pragma once

#include "DisplayTicker.h"
#include "runtime/SynthModSourceBase.h"
#include "units/modtargets/SynthLinearModTarget.h"

namespace tarvex
{
class DataModelFilterModSource;

// "Smooth": a one-pole lag on the input with the rise time while the input lies above the state
// and the fall time otherwise (a time of 0 follows at once). Both times may be modulated per
// sample; their coefficients are recomputed only when a time changes.
class SynthFilterModSource final : public SynthModSourceBase
{
public:
    explicit SynthFilterModSource (DataModelFilterModSource& source);

    void prepare (double engineRate) override;
    void resetState() override;
    void process() override;

    float getState() const noexcept { return state; }
    int getDisplayStep() const noexcept { return display.getStep(); }

    SynthGenericModTarget input;
    SynthGenericModTarget rise;
    SynthGenericModTarget fall;

private:
    // A one-pole coefficient that follows its time in seconds.
    struct TimeCoefficient
    {
        float of (float seconds, double engineRate) noexcept;

        float seconds = -1.0f; // none computed yet
        float coefficient = 0.0f;
    };

    void writeDisplay() noexcept;

    DataModelFilterModSource& source;

    bool primed = false; // false until the first sample after a reset sets the state
    float state = 0.0f;
    float displayPeak = 0.0f;
    DisplayTicker display;
    TimeCoefficient riseCoefficient, fallCoefficient;
};
} // namespace tarvex
