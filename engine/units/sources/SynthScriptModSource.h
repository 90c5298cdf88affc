#pragma once

#include "DisplayTicker.h"
#include "FormulaProgram.h"
#include "runtime/SynthModSourceBase.h"
#include "units/modtargets/SynthLinearModTarget.h"

#include <atomic>

namespace tarvex
{
class DataModelScriptModSource;
class RetireList;

// "Formula": evaluates its expression of "Mod.in1" (input A), "Mod.in2" (input B) and "Mod.out"
// (its previous result) at the evaluation rate, and holds each result ("Step") or moves linearly
// from the previous one to it over the next period ("Linear"), clamped to 0..1, optionally
// bipolar. The expression is compiled off the audio thread (by the builder, see
// DataModelScriptModSource), so evaluating it allocates nothing and takes bounded time. A new
// text's program is offered by the build that follows the edit and taken over at the next block,
// to give the next evaluation's result; the program let go of is freed on the message thread. A
// result that is not a finite number leaves the output as it was and reports the error in the
// document.
class SynthScriptModSource final : public SynthModSourceBase
{
public:
    // Builder thread: runs the program its source compiled last.
    SynthScriptModSource (DataModelScriptModSource& source, FormulaProgram& program);
    ~SynthScriptModSource() override;

    // Builder thread: the program to run from the next block on (replacing one offered before and
    // not yet taken over), and the document's retire list, where the program it replaces goes to
    // be freed on the message thread. Without a list (outside a document) it is never taken over.
    void offerProgram (FormulaProgram& program, RetireList* retireList);

    void prepare (double engineRate) override;
    void resetState() override;
    void update() override;
    void process() override;
    void noteOn() override;
    void updateTempo() override;

    double getPhase() const noexcept { return phase; }
    double getPhaseIncrement() const noexcept { return phaseIncrement; }
    float getCurrentResult() const noexcept { return currentResult; }
    FormulaProgram& getProgram() const noexcept { return *running; }
    int getDisplayStep() const noexcept { return display.getStep(); }

    SynthGenericModTarget inputA;
    SynthGenericModTarget inputB;

private:
    void evaluate() noexcept;
    void stepRate() noexcept;
    void takeOverOfferedProgram() noexcept;

    DataModelScriptModSource& source;

    // Each holds one reference of its own: running is the audio thread's, offered the hand-over
    // slot the builder fills and the audio thread empties.
    FormulaProgram* running;
    std::atomic<FormulaProgram*> offered { nullptr };
    std::atomic<RetireList*> retireList { nullptr }; // stored before each offer

    float currentResult = 0.0f, previousResult = 0.0f;
    double phaseIncrement = 0.0, phase = 0.0;
    bool playing = false;
    double position = 0.0, bpm = 120.0;
    bool evaluateNow = false, firstResult = true, bipolar = true;
    DisplayTicker display;
};
} // namespace tarvex
