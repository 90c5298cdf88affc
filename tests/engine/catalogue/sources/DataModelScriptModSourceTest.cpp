/*
 * Builds the formula modulation source through the factory and checks its child tag order, its two
 * modulation targets, its evaluation rate and toggle defaults, its expression setting, its flags
 * and history, and the synth unit it creates. The expression starts only as the live document
 * value; one commitValueChanges call sets both the committed text and its compiled program.
 */
#include "engine/datamodel/DocumentFixtures.h"

#include "catalogue/ModSourceFactory.h"
#include "catalogue/sources/DataModelScriptModSource.h"
#include "runtime/RuntimeState.h"
#include "units/sources/SynthScriptModSource.h"

#include <gtest/gtest.h>

namespace tarvex::test
{
TEST (DataModelScriptModSource, ParametersTargetsFlagsAndStatus)
{
    // Type id 600 must build this class, or the reference dynamic_cast throws std::bad_cast;
    // holder owns the source for the test.
    const auto holder = createModSource (600, emptyTree());
    auto& formula = dynamic_cast<DataModelScriptModSource&> (*holder);

    EXPECT_EQ (formula.getTypeName(), "Formula");
    EXPECT_FALSE (formula.isSharedAcrossVoices());
    auto tags = childTags (formula);
    tags.removeRange (0, 2); // "name", "uuid"
    EXPECT_EQ (tags, juce::StringArray ({ "inputa", "inputb", "evalrate", "bipol", "transsync", "scode", "interm" }));

    ASSERT_EQ (formula.getModTargets().size(), 2u);
    // Each target's index must equal its place in getModTargets, and both targets default to 0.5.
    for (const auto& [index, target, name] : { std::tuple { 0, &formula.getInputA(), "Input 1" }, std::tuple { 1, &formula.getInputB(), "Input 2" } })
    {
        EXPECT_EQ (formula.getModTargets()[(size_t) index], target);
        EXPECT_EQ (target->getIndex(), index);
        EXPECT_EQ (target->getNameValue().getValueVar().toString(), name);
        EXPECT_EQ (target->generic.getDefaultValue(), 0.5f);
        EXPECT_EQ (target->generic.getInterval(), 0.001f);
    }

    const auto& rate = formula.getEvaluationRate();
    EXPECT_EQ (rate.getMode(), DataModelTimeSource::rateMode);
    EXPECT_EQ (rate.getTimeValue().getDefaultValue(), 50.0f);
    EXPECT_EQ (rate.getTimeValue().getMinValue(), 0.0f);
    EXPECT_EQ (rate.getTimeValue().getMaxValue(), 1000.0f);
    EXPECT_EQ (rate.getTimeValue().getInterval(), 0.001f);

    // These settings already hold their defaults as committed values on a new source, unlike the
    // code below, whose committed value stays empty until it is committed.
    EXPECT_TRUE (formula.getBipolar().committedValue);
    EXPECT_FALSE (formula.getTransportSync().committedValue);
    EXPECT_EQ (formula.getInterpolation().committedValue, 1);
    EXPECT_EQ (formula.getInterpolation().getTextForValue (0), "Step");
    EXPECT_EQ (formula.getInterpolation().getTextForValue (1), "Linear");

    // The expression is the document value of a new source and is committed, with its program, by
    // the first pass; a plain value, it asks for no build.
    auto& code = formula.getCode();
    EXPECT_EQ (code.getValueVar().toString(), "Mod.in1 - Mod.in2");
    EXPECT_EQ (code.committedValue, "");
    EXPECT_EQ (code.getCommittedProgram().text, "");
    code.commitValueChanges();
    EXPECT_EQ (code.committedValue, "Mod.in1 - Mod.in2");
    EXPECT_EQ (code.getCommittedProgram().text, "Mod.in1 - Mod.in2");
    EXPECT_TRUE (code.getCommittedProgram().expression.isValid());
    // With no invalidation channel, changing the expression asks for no build, and with no commit
    // gate nothing holds its commit back.
    EXPECT_TRUE (code.getInvalidationChannels().empty());
    EXPECT_TRUE (code.getCommitGates().empty());

    const RuntimeState state (1);
    EXPECT_TRUE (formula.receivesNoteOn() && formula.receivesTempo() && formula.hasResettableState());
    EXPECT_TRUE (formula.hasProcess (state) && formula.hasUpdateCommand() && formula.publishesToUi());

    EXPECT_FALSE (formula.hasError());
    EXPECT_EQ (formula.getErrorText(), "");
    EXPECT_EQ (formula.history.buffer.getNumChannels(), 1);
    EXPECT_EQ (formula.history.buffer.getNumSamples(), 16384);
    // The magnitude over all 16384 samples is zero, so the history starts silent.
    EXPECT_EQ (formula.history.buffer.getMagnitude (0, 0, 16384), 0.0f);
    EXPECT_EQ (formula.history.writeIndex, 0);

    // The runtime unit is the script class and carries one target per document target.
    const auto unit = formula.createSynthUnit();
    ASSERT_NE (dynamic_cast<SynthScriptModSource*> (unit.get()), nullptr);
    EXPECT_EQ (unit->modTargets.size(), 2u);
}
} // namespace tarvex::test
