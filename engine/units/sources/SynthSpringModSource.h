#pragma once

#include "DisplayTicker.h"
#include "runtime/SynthModSourceBase.h"
#include "units/modtargets/SynthLinearModTarget.h"

namespace tarvex
{
class DataModelSpringModSource;

// "Spring": a mass on a damped spring, pulled towards the input every sample. The stiffness term
// is normalised to 44.1 kHz and the damping to the rate, so the motion takes the same time at any
// engine rate. The output is the position (or 0.5 plus the deviation from the input), blended
// with the input and clamped to 0..1.
class SynthSpringModSource final : public SynthModSourceBase
{
public:
    explicit SynthSpringModSource (DataModelSpringModSource& source);

    void prepare (double engineRate) override;
    void resetState() override;
    void process() override;

    float getPosition() const noexcept { return position; }
    int getDisplayStep() const noexcept { return display.getStep(); }

    SynthGenericModTarget input;
    SynthGenericModTarget stiffness;
    SynthGenericModTarget damping;

private:
    DataModelSpringModSource& source;

    bool started = false; // false until the first sample after a reset puts the mass on the input
    float velocity = 0.0f, position = 0.0f;
    float stiffnessScale = 0.00001f; // 44100 / rate^2
    float dampingScale = 0.00001f;   // 100 / rate
    DisplayTicker display;
};
} // namespace tarvex
