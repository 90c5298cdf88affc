/*
 * Tests of the document's undo gestures and steps, run on AttachedDocument and on a variant that
 * gives the document a juce::UndoManager. Repeated begins from the same source and name extend one
 * open gesture. That gesture leaves a single snapshot action, or nothing if it ends at its start
 * value, and a begin from another source closes it. Undoing or redoing a step restores the
 * recorded values and devices and marks a reload pending, which only a silenced value pass commits
 * and which asks for no reset.
 */
#include "TarvexDocumentFixtures.h"

#include <gtest/gtest.h>

namespace tarvex::test
{
namespace
{
// The document receives the manager's address in the constructor body, which runs after every
// member, undoManager included, has been constructed.
struct UndoDocument : AttachedDocument
{
    UndoDocument() { document.setUndoManager (&undoManager); }

    // Counts actions in the open transaction; a gesture that keeps going must still show exactly
    // one.
    int numStepActions() const { return undoManager.getNumActionsInCurrentTransaction(); }

    juce::UndoManager undoManager;
    // Both hold 0 but are separate objects; the tests pass their addresses as gesture sources, so
    // they count as two sources whatever their values.
    const int knob = 0, otherKnob = 0;
};
} // namespace

// With no undo manager every gesture call is ignored: the getters report zero and empty text, and
// no reload is requested.
TEST (TarvexDataModelUndo, WithoutAnUndoManagerNothingHappens)
{
    AttachedDocument doc;
    const int knob = 0;
    auto& undo = doc.document;

    undo.beginValueGesture ("Gain", 0.5f, 0.7f, &knob);
    undo.beginTextGesture ("Name", "a", "b", &knob);
    undo.beginValueGesture ("Mode", 1, 2, &knob);
    undo.recordUndoStep ("Step");
    undo.endGesture();

    EXPECT_FALSE (undo.isGestureActive());
    EXPECT_EQ (undo.getGestureStartValue(), 0.0f);
    EXPECT_EQ (undo.getGestureCurrentValue(), 0.0f);
    EXPECT_TRUE (undo.getGestureStartText().isEmpty() && undo.getGestureCurrentText().isEmpty());
    EXPECT_TRUE (undo.getGestureName().isEmpty());
    EXPECT_FALSE (doc.document.reloadPending);
}

// An empty gesture opens a transaction at its begin, so canUndo turns true, but endGesture drops
// it again and must keep the redo step recorded before.
TEST (TarvexDataModelUndo, AGestureThatEndsWhereItStartedLeavesNoStep)
{
    UndoDocument doc;

    // A step to redo, which the empty gesture must not lose.
    doc.document.recordUndoStep ("Limiter");
    doc.document.getLimiter().setValue (3);
    doc.undoManager.undo();
    ASSERT_TRUE (doc.undoManager.canRedo());

    // Start and current values are both 0.5, so this gesture changes nothing.
    doc.document.beginValueGesture ("Gain", 0.5f, 0.5f, &doc.knob);
    EXPECT_TRUE (doc.undoManager.canUndo());
    doc.document.endGesture();

    // canUndo is false again because endGesture removed the empty transaction instead of leaving
    // it on the stack.
    EXPECT_FALSE (doc.undoManager.canUndo());
    EXPECT_TRUE (doc.undoManager.canRedo());
    EXPECT_FALSE (doc.document.isGestureActive());

    // Equal texts make an empty text gesture too.
    doc.document.beginTextGesture ("Name", "Band", "Band", &doc.knob);
    doc.document.endGesture();
    EXPECT_FALSE (doc.undoManager.canUndo());
}

TEST (TarvexDataModelUndo, AGestureThatChangesLeavesOneSnapshotStep)
{
    UndoDocument doc;

    doc.document.beginValueGesture ("Gain", 0.5f, 0.5f, &doc.knob);
    // Same source and name as the open gesture, so the start stays at 0.5 and only the current
    // value moves to 0.7.
    doc.document.beginValueGesture ("Gain", 0.5f, 0.7f, &doc.knob); // the same gesture goes on
    EXPECT_EQ (doc.document.getGestureStartValue(), 0.5f);
    EXPECT_EQ (doc.document.getGestureCurrentValue(), 0.7f);
    EXPECT_EQ (doc.numStepActions(), 1);

    doc.document.endGesture();
    EXPECT_TRUE (doc.undoManager.canUndo());
    EXPECT_EQ (doc.undoManager.getUndoDescription(), "Gain");

    juce::Array<const juce::UndoableAction*> actions;
    doc.undoManager.getActionsInCurrentTransaction (actions);
    ASSERT_EQ (actions.size(), 1);
    // getSizeInUnits is not const, hence the cast; the snapshot action reports 250 units.
    EXPECT_EQ (const_cast<juce::UndoableAction*> (actions[0])->getSizeInUnits(), 250);

    // Another source ends this gesture and starts its own step.
    doc.document.beginValueGesture ("Drive", 1, 1, &doc.knob);
    // The Drive gesture ran from 1 to 1, so closing it here leaves no step, and the undo list
    // holds only Mix and Gain.
    doc.document.beginValueGesture ("Mix", 0.1f, 0.2f, &doc.otherKnob);
    EXPECT_EQ (doc.document.getGestureName(), "Mix");
    EXPECT_EQ (doc.undoManager.getUndoDescriptions(), (juce::StringArray { "Mix", "Gain" }));
}

TEST (TarvexDataModelUndo, UndoThenRedoRestoresTheDocument)
{
    UndoDocument doc;

    // The step is recorded before both edits, so one undo reverts the limiter change and the added
    // device together.
    doc.document.recordUndoStep ("Edit");
    doc.document.getLimiter().setValue (3);
    doc.addDevice (1500)->getNameValue().setValue ("Drive");
    doc.commit();

    ASSERT_TRUE (doc.undoManager.undo());
    // 7 is the limiter value the document held when the step was recorded.
    EXPECT_EQ ((int) doc.document.getLimiter().getValueVar(), 7);
    EXPECT_EQ (doc.document.getDevices().getNumElements(), 0);

    // An undo step waits for silence like a load, but asks for no reset.
    EXPECT_TRUE (doc.document.reloadPending);
    // A pass while the engine plays leaves the undo pending; only the silenced pass after it
    // commits.
    EXPECT_FALSE (doc.commitWhile (false));
    EXPECT_TRUE (doc.commitWhile (true));
    EXPECT_FALSE (doc.document.resetAfterReload);
    EXPECT_EQ (doc.document.getLimiter().committedValue, 7);

    ASSERT_TRUE (doc.undoManager.redo());
    EXPECT_EQ ((int) doc.document.getLimiter().getValueVar(), 3);
    ASSERT_EQ (doc.document.getDevices().getNumElements(), 1);
    // Redo brings back the device with the name it was given after the step was recorded.
    EXPECT_EQ (dynamic_cast<DataModelUnitBase&> (*doc.document.getDevices().getElement (0)).getNameValue().getValueVar().toString(), "Drive");
    doc.commit();
    EXPECT_EQ (doc.document.getLimiter().committedValue, 3);
}
} // namespace tarvex::test
