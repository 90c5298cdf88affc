#include "ContainerFixtures.h"

#include "datamodel/DataModelModAssignmentContainer.h"
#include "datamodel/DataModelString.h"
#include "datamodel/DataModelTimeSource.h"
#include "datamodel/DataModelUserCurve.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

namespace tarvex::test
{
// The value pass runs on the audio thread: whatever it lets go (old texts, dropped elements) goes
// to the retire list and whatever it takes in was prepared by the writer, so it neither allocates
// nor frees, whatever the document holds.
TEST (ValuePass, CommitsTextsCurvesAndContainersWithoutAllocatingOrFreeing)
{
    juce::ValueTree top ("Tarvex");
    TestRoot root;
    DataModelString name ("name", "a name the pass will have to let go of");
    DataModelUserCurve curve ("usrcurve", -1, -1, -1);
    DataModelTimeSource time ("atkts", DataModelTimeSource::durationMode, 0.1f, 0.0f, 10.0f, 0.001f);
    FixtureContainer taps ("delaytaps"); // a container the value pass commits
    DataModelModAssignmentContainer assignments ("modassignments");
    assignments.setUpdateMode (UpdateMode::structural);

    for (auto* node : std::initializer_list<DataModelBase*> { &name, &curve, &time, &taps, &assignments })
        root.addChild (node);

    root.createValueTree();
    root.attachToTree (top, -1);

    for (auto* tag : { "t1", "t2", "t3" })
        taps.getTree().appendChild (fixtureElementTree (tag), nullptr);

    auto* assignment = new DataModelModAssignment (emptyTree());
    assignments.addElement (assignment);
    root.commitChanges (true);
    root.commitStructureChanges();
    root.getRetireList().releaseAll();

    // Writer-side changes of every kind.
    name.setValue ("another name, also long enough for the heap");
    UserCurveData longCurve;
    longCurve.points.clearQuick();
    for (int i = 0; i <= 1000; ++i)
        longCurve.points.add ({ (float) i / 1000.0f, (float) (i % 3) / 2.0f, 0.5f });
    curve.setPoints (longCurve);
    time.getTempoSync().setValue (true);
    time.getNoteValue().setValue (9);
    const int aliveBefore = FixtureElement::alive;
    taps.getTree().removeChild (1, nullptr);
    taps.getTree().moveChild (1, 0, nullptr);
    taps.getElement (0)->getChildren()[0]->setValueVar (0.75);
    assignment->getAmount().setValue (-0.5f);

    {
        const quorvane::test::AllocationCounter counter;
        ASSERT_TRUE (root.commitChanges (false));
        EXPECT_EQ (counter.allocations(), 0);
        EXPECT_DOUBLE_EQ (time.getDurationSeconds (0.0), 1.0 / 6.0 / 120.0 * 240.0);
    }

    EXPECT_EQ (name.committedValue, "another name, also long enough for the heap");
    EXPECT_EQ (curve.getCommittedPoints().size(), 1001);
    EXPECT_EQ (taps.getCommittedTyped().size(), 2u);
    EXPECT_EQ (taps.getCommittedTyped()[0]->gain->committedValue, 0.75f);
    EXPECT_EQ (assignment->getAmount().committedValue, -0.5f);

    // The old text and the dropped tap wait for the message thread.
    EXPECT_EQ (root.getRetireList().getNumRetired(), 2);
    EXPECT_EQ (FixtureElement::alive, aliveBefore);
    root.getRetireList().releaseAll();
    EXPECT_EQ (FixtureElement::alive, aliveBefore - 1);
}
} // namespace tarvex::test
