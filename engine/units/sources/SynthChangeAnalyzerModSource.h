#pragma once

#include "DisplayTicker.h"
#include "runtime/SynthModSourceBase.h"
#include "units/dsp/CurveShape.h"
#include "units/modtargets/SynthLinearModTarget.h"

namespace tarvex
{
class DataModelChangeAnalyzerModSource;

// "Change": the input, smoothed by a one-pole lag whose speed "smooth" sets, is differentiated to a
// rate of change per second. Unipolar, a rise of 2 per second reads 1 and falls read 0; bipolar,
// rises of up to 2 per second read 0..0.5 and falls 0..-0.5. The response curve bends the
// magnitude.
class SynthChangeAnalyzerModSource final : public SynthModSourceBase
{
public:
    explicit SynthChangeAnalyzerModSource (DataModelChangeAnalyzerModSource& source);

    void resetState() override;
    void update() override;
    void process() override;

    float getCoefficient() const noexcept { return coefficient; }
    int getDisplayStep() const noexcept { return display.getStep(); }

    SynthGenericModTarget input;

private:
    float respond (float rate) const noexcept;

    DataModelChangeAnalyzerModSource& source;

    float smoothed = 0.5f;
    float previous = 0.5f;
    float coefficient = 0.001f;
    bool bipolar = true;
    bool primed = false; // false until the first sample after a reset sets the smoothed input
    DisplayTicker display;
    CurveShape curve;
};
} // namespace tarvex
