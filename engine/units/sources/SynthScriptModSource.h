#pragma once

#include "DisplayTicker.h"
#include "runtime/SynthModSourceBase.h"
#include "units/modtargets/SynthLinearModTarget.h"

namespace tarvex
{
class DataModelScriptModSource;

// "Formula": evaluates its expression of "Mod.in1" (input A), "Mod.in2" (input B) and "Mod.out"
// (its previous result) at the evaluation rate, and holds each result ("Step") or moves linearly
// from the previous one to it over the next period ("Linear"), clamped to 0..1, optionally
// bipolar. Each evaluation runs the program of the committed expression, compiled off the audio
// thread when the text changed (DataModelFormulaCode), so evaluating allocates nothing and takes
// bounded time, and an edit reaches every voice's unit at the next evaluation after the value pass
// commits it. A result that is not a finite number leaves the output as it was and reports the
// error in the document.
class SynthScriptModSource final : public SynthModSourceBase
{
public:
    explicit SynthScriptModSource (DataModelScriptModSource& source);

    void prepare (double engineRate) override;
    void resetState() override;
    void update() override;
    void process() override;
    void noteOn() override;
    void updateTempo() override;

    double getPhase() const noexcept { return phase; }
    double getPhaseIncrement() const noexcept { return phaseIncrement; }
    float getCurrentResult() const noexcept { return currentResult; }
    int getDisplayStep() const noexcept { return display.getStep(); }

    SynthGenericModTarget inputA;
    SynthGenericModTarget inputB;

private:
    void evaluate() noexcept;
    void stepRate() noexcept;

    DataModelScriptModSource& source;

    float currentResult = 0.0f, previousResult = 0.0f;
    double phaseIncrement = 0.0, phase = 0.0;
    bool playing = false;
    double position = 0.0, bpm = 120.0;
    bool evaluateNow = false, firstResult = true, bipolar = true;
    DisplayTicker display;
};
} // namespace tarvex
