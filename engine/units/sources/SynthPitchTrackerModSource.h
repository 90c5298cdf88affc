#pragma once

#include "DisplayTicker.h"
#include "PitchAnalysisInput.h"
#include "runtime/SynthModSourceBase.h"

namespace tarvex
{
class DataModelPitchTrackerModSource;

// "Pitch Tracker": the pitch of input port 0 (left + right), detected every W / 4 samples, as a
// position 0..1 within "strange" semitones above "basenote" (log-frequency), or the detection
// clarity. A pitch outside the range is ignored, so the last one in range holds; before any, the
// output is the bottom of the range (0). A one-pole lag with a time constant of "smooth" x 10 ms
// follows the value.
class SynthPitchTrackerModSource final : public SynthModSourceBase
{
public:
    explicit SynthPitchTrackerModSource (DataModelPitchTrackerModSource& source);

    void prepare (double engineRate) override;
    void resetState() override;
    void update() override;
    void process() override;

    // The per-sample lag coefficient for a "smooth" value: 1 - exp(-100 / (smooth x rate)), and
    // 1 (no lag) for 0.
    static float smoothingCoefficient (float smooth, double rate) noexcept;

    float getCoefficient() const noexcept { return coefficient; }
    int getDisplayStep() const noexcept { return display.getStep(); }
    const PitchAnalysisInput& getAnalysis() const noexcept { return analysis; }

private:
    DataModelPitchTrackerModSource& source;
    PitchAnalysisInput analysis;

    // Fixed until the first update replaces them from the parameters.
    float threshold = 0.5f, minimumHz = 50.0f, maximumHz = 1000.0f, baseHz = 440.0f;
    float log2Base = 8.7813597f, octaves = 1.0f;
    float coefficient = 1.0f, smoothed = 0.0f;
    bool clarityOutput = false;
    DisplayTicker display;
};
} // namespace tarvex
