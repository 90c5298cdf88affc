/*
 * Tests for the expression mod source through a Formula fixture that commits an expression, binds
 * the unit to a voice, prepares it, initialises it and runs one update. A sample runs the process
 * command and reads output 0. Settings need block() to take effect. The checks cover clamping to
 * 0..1 and the bipolar shift, the evaluation period and Mod.out feedback, step versus linear
 * interpolation, keeping the last output when an evaluation gives no number, transport-synced
 * phase, history writes for the displayed voice only, and allocation-free evaluation.
 */
#include "engine/units/RuntimeDeviceFixture.h"

#include "catalogue/sources/DataModelScriptModSource.h"
#include "runtime/TransportInfo.h"
#include "runtime/VoiceContext.h"
#include "support/AllocationCounter.h"
#include "units/sources/SynthScriptModSource.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tarvex::test
{
namespace
{
// A Formula source built with its expression, bound to a voice, prepared, reset and updated.
struct Formula
{
    explicit Formula (const char* text = DataModelScriptModSource::defaultExpression, double rate = 48000.0)
        : holder (createModSource (600, emptyTree())),
          source (dynamic_cast<DataModelScriptModSource&> (*holder))
    {
        // The text is committed before the runtime unit is created, so the unit starts with this
        // expression.
        setCommitted (source.getCode(), juce::String (text));
        context.setEngineRate (rate);
        unit = source.createSynthUnit();
        unit->bind (context, &voice, 0);
        unit->prepare (rate);
        // Initialise, clear IO, then update, so the first sample() sees prepared state and current
        // parameters.
        runCommand (*unit, CommandIndex::initialise);
        unit->clearIo();
        block();
    }

    SynthScriptModSource& runtime() { return static_cast<SynthScriptModSource&> (*unit); }

    void block() { runWithTargets (*unit, CommandIndex::update); }

    float sample()
    {
        runWithTargets (*unit, CommandIndex::process);
        return unit->modulationOutputs[0];
    }

    // Returns the last of n samples. For n of 0 or 1, exactly one sample is processed.
    float run (int n)
    {
        for (int i = 1; i < n; ++i)
            sample();
        return sample();
    }

    void tempo (const TransportInfo& transport)
    {
        // The transport pointer is set only for the updateTempo command. It is cleared afterwards,
        // since callers pass temporaries.
        context.transport = &transport;
        runCommand (*unit, CommandIndex::updateTempo);
        context.transport = nullptr;
    }

    template <typename Value, typename T>
    void set (Value& value, T v) { setCommitted (value, v); }

    void inputs (float a, float b)
    {
        set (source.getInputA().generic, a);
        set (source.getInputB().generic, b);
    }

    EngineContext context;
    VoiceContext voice;
    DataModelModSourceBase::Ptr holder;
    DataModelScriptModSource& source;
    std::unique_ptr<SynthUnitBase> unit;
};
} // namespace

TEST (SynthScriptModSource, ResultsAreClampedAndOptionallyBipolar)
{
    struct Case
    {
        const char* text;
        float unipolar;
    };

    // Worked cases: the default gives 0, 1.7 clamps to 1 and −3 clamps to 0. Mod.in1·0.5 + 0.125
    // gives 0.375, so in1 reads 0.5 unless set.
    for (const auto& c : { Case { DataModelScriptModSource::defaultExpression, 0.0f }, Case { "1.7", 1.0f }, Case { "-3", 0.0f },
                           Case { "Mod.in1 * 0.5 + 0.125", 0.375f } })
    {
        Formula formula (c.text);
        // Bipolar is on by default and shifts the clamped value down by 0.5.
        EXPECT_EQ (formula.sample(), c.unipolar - 0.5f) << c.text;
        formula.set (formula.source.getBipolar(), false);
        formula.block();
        EXPECT_EQ (formula.sample(), c.unipolar) << c.text;
        EXPECT_FALSE (formula.source.hasError());
    }
}

TEST (SynthScriptModSource, EvaluatesOncePerPeriodAndOutReadsThePreviousResult)
{
    Formula formula ("Mod.out + 0.125");
    formula.set (formula.source.getInterpolation(), (int) DataModelScriptModSource::step);
    formula.set (formula.source.getBipolar(), false);
    formula.block();
    // 50 Hz at 48 kHz makes the phase wrap every 960 samples.
    EXPECT_DOUBLE_EQ (formula.runtime().getPhaseIncrement(), 50.0 / 48000.0);

    // 50 Hz at 48 kHz: the first sample evaluates, then every 960th.
    EXPECT_EQ (formula.sample(), 0.125f);
    EXPECT_EQ (formula.run (959), 0.125f);
    // Mod.out feeds back the previous result, so each evaluation adds 0.125: 0.125, 0.25, 0.375.
    EXPECT_EQ (formula.sample(), 0.25f);
    EXPECT_EQ (formula.run (960), 0.375f);

    formula.unit->clearIo();
    // resetState sets Mod.out back to 0, so the next evaluation starts the sum again.
    runCommand (*formula.unit, CommandIndex::resetState);
    EXPECT_EQ (formula.sample(), 0.125f) << "out is 0 after a reset";

    // A note restarts the period: the next sample evaluates.
    formula.run (100);
    runCommand (*formula.unit, CommandIndex::noteOn);
    EXPECT_EQ (formula.sample(), 0.25f);
    // The note zeroed the phase, and one sample advanced it by one increment.
    EXPECT_EQ (formula.runtime().getPhase(), 50.0 / 48000.0);
}

TEST (SynthScriptModSource, StepHoldsEachResultLinearRampsToItOverThePeriod)
{
    // Mode 0 is step, mode 1 is linear.
    for (const int mode : { 0, 1 })
    {
        Formula formula ("Mod.in1");
        formula.set (formula.source.getInterpolation(), mode);
        formula.set (formula.source.getBipolar(), false);
        formula.inputs (0.2f, 0.0f);
        formula.block();

        EXPECT_FLOAT_EQ (formula.run (960), 0.2f) << "the first result starts flat";
        formula.inputs (0.8f, 0.0f);
        const float atEvaluation = formula.sample();
        const float halfway = formula.run (480);

        if (mode == 0)
        {
            EXPECT_FLOAT_EQ (atEvaluation, 0.8f);
            EXPECT_FLOAT_EQ (halfway, 0.8f);
        }
        else
        {
            // Linear mode starts the ramp at the old result 0.2. It is halfway to 0.8 after 480
            // more samples and arrives after 959 more.
            EXPECT_NEAR (atEvaluation, 0.2f, 1e-3f);
            EXPECT_NEAR (halfway, 0.5f, 1e-3f);
            EXPECT_NEAR (formula.run (479), 0.8f, 1e-3f);
        }
    }
}

TEST (SynthScriptModSource, NoNumberLeavesTheOutputAndReportsWhy)
{
    struct Case
    {
        const char* failing;
        const char* error;
    };

    // The expression fails once "Mod.in2" rises; until then it gives 0.7.
    for (const auto& c : { Case { "true", DataModelScriptModSource::notNumericText },
                           Case { "0 / 0", DataModelScriptModSource::notNumericText },
                           Case { "1 / 0", DataModelScriptModSource::notNumericText },
                           Case { "1e300", DataModelScriptModSource::notNumericText } })
    {
        const auto text = juce::String ("Mod.in2 > 0.5 ? ") + c.failing + " : 0.7";
        Formula formula (text.toRawUTF8());
        formula.set (formula.source.getInterpolation(), (int) DataModelScriptModSource::step);
        formula.inputs (0.0f, 0.0f);
        formula.block();
        // With in2 at 0 the expression gives 0.7, which the default bipolar output turns into 0.2.
        EXPECT_FLOAT_EQ (formula.run (960), 0.2f);

        formula.inputs (0.0f, 1.0f);
        // Three periods of failing evaluations leave the output at its last good value.
        EXPECT_FLOAT_EQ (formula.run (960 * 3), 0.2f) << text;
        EXPECT_TRUE (formula.source.hasError());
        EXPECT_EQ (formula.source.getErrorText(), c.error);
        // A failure zeroes the phase increment, so no further evaluation runs until the next
        // update.
        EXPECT_EQ (formula.runtime().getPhaseIncrement(), 0.0) << "no more evaluations this block";

        // The next block evaluates again when the phase wraps, and a number clears the error.
        formula.inputs (0.0f, 0.0f);
        formula.block();
        // 1000 samples exceed the 960-sample period, so at least one evaluation runs and clears
        // the error.
        EXPECT_FLOAT_EQ (formula.run (1000), 0.2f);
        EXPECT_FALSE (formula.source.hasError());
        EXPECT_EQ (formula.source.getErrorText(), "");
    }

    Formula broken ("Mod.in1 +");
    // A text that does not compile never evaluates, so the output stays at unipolar 0, shifted to
    // −0.5.
    EXPECT_EQ (broken.run (2000), -0.5f);
    EXPECT_TRUE (broken.source.hasError());
    EXPECT_EQ (broken.source.getErrorText(), "Line 1, column 10: Unexpected end of expression");
}

TEST (SynthScriptModSource, TransportSyncFollowsTheSongPositionAndIgnoresNotes)
{
    Formula formula;
    formula.set (formula.source.getTransportSync(), true);
    formula.block();

    // 50 Hz at 120 bpm: 25 evaluations per beat. A pre-roll position wraps into 0..1 as well.
    for (const auto& [position, phase] : { std::pair { 0.5, 0.5 }, std::pair { 1.02, 0.5 }, std::pair { -0.3, 0.5 },
                                           std::pair { -0.01, 0.75 } })
    {
        // 120 bpm is 2 beats per second, so 50 Hz gives 25 periods per beat and the phase is the
        // fraction of position·25. For example, 1.02·25 = 25.5 gives 0.5, and −0.01·25 = −0.25
        // wraps to 0.75.
        formula.tempo ({ 120.0, position, true });
        EXPECT_NEAR (formula.runtime().getPhase(), phase, 1e-9) << position;
    }

    // With sync on, a note leaves the phase where the transport put it.
    runCommand (*formula.unit, CommandIndex::noteOn);
    EXPECT_NEAR (formula.runtime().getPhase(), 0.75, 1e-9);

    // Stopped, the phase runs freely.
    formula.tempo ({ 120.0, 0.5, false });
    EXPECT_NEAR (formula.runtime().getPhase(), 0.75, 1e-9);
}

TEST (SynthScriptModSource, HistoryTakesTheDisplayedVoicesOutputEvery128SamplesAt44k1)
{
    for (const auto& [rate, step] : { std::pair { 44100.0, 128 }, std::pair { 48000.0, 139 } })
    {
        Formula formula ("Mod.in1", rate);
        EXPECT_EQ (formula.runtime().getDisplayStep(), step);

        // The voice is not displayed, so nothing is written however many steps pass.
        formula.run (step * 3);
        EXPECT_EQ (formula.source.history.writeIndex, 0) << "not the displayed voice";

        formula.voice.isDisplayedVoice = true;
        formula.inputs (0.75f, 0.0f);
        runCommand (*formula.unit, CommandIndex::resetState);
        // After the reset, writes come at the first sample and after one and two steps, so 2·step
        // + 1 samples give three writes.
        formula.run (step * 2 + 1);
        EXPECT_EQ (formula.source.history.writeIndex, 3);
        // The history holds the unipolar 0.75, although the bipolar output reads 0.25.
        EXPECT_FLOAT_EQ (formula.source.history.buffer.getSample (0, 0), 0.75f) << "unipolar";
    }
}

TEST (SynthScriptModSource, EvaluatingOrFailingAllocatesNothingAndTakesBoundedTime)
{
    Formula good ("Math.sin (Mod.in1 * Math.PI) * Mod.out + (Mod.in2 > 0.5 ? 1 : 0)");
    Formula failing ("Mod.in2 > 0.5 ? true : Mod.in1");
    Formula broken ("while (true) {}");

    for (auto* formula : { &good, &failing, &broken })
    {
        // 1000 Hz at 48 kHz evaluates every 48 samples, about ten times per 512-sample run.
        formula->set (formula->source.getEvaluationRate().getTimeValue(), 1000.0f);
        formula->inputs (0.3f, 0.9f);
    }

    // Allocations are counted from here on, so the setup above does not count.
    const quorvane::test::AllocationCounter counter;

    for (int block = 0; block < 16; ++block)
    {
        for (auto* formula : { &good, &failing, &broken })
        {
            formula->block();
            formula->run (512);
            runCommand (*formula->unit, CommandIndex::noteOn);
            runWithTargets (*formula->unit, CommandIndex::publish);
        }
    }

    EXPECT_EQ (counter.allocations(), 0);
    EXPECT_TRUE (failing.source.hasError() && broken.source.hasError());
    EXPECT_FALSE (good.source.hasError());
}
} // namespace tarvex::test
